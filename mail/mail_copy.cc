#include "mail/mail_copy.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file.h"

namespace tavik {
namespace {

constexpr std::size_t kCopyChunk = 65536;
// The end test looks at this much of a message's end: enough for the last
// line of any separator or "From " line.
constexpr std::size_t kTailWindow = 1024;

}  // namespace

bool readMessageText(File& in, int64_t from, int64_t end, const EndTest& endTest, std::string* text) {
  text->clear();
  if (end < from || !in.seek(from)) return false;
  text->resize(static_cast<std::size_t>(end - from));
  if (in.read(text->data(), text->size()) != text->size()) return false;
  const std::size_t tailStart = text->size() > kTailWindow ? text->size() - kTailWindow : 0;
  const int32_t boundary = endTest(std::string_view(*text).substr(tailStart));
  // A "line" at the window's edge is one only when a line end comes before.
  if (boundary < 0 || (boundary == 0 && tailStart > 0 && (*text)[tailStart - 1] != '\n')) return true;
  text->resize(tailStart + static_cast<std::size_t>(boundary));
  return true;
}

bool copyBytes(File& in, File& out, int64_t length) {
  std::vector<char> buffer(kCopyChunk);
  while (length > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(length, kCopyChunk));
    const std::size_t got = in.read(buffer.data(), want);
    if (got != want || !out.write(buffer.data(), got)) return false;
    length -= static_cast<int64_t>(got);
  }
  return !out.error();
}

}  // namespace tavik
