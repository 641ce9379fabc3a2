#include "reader/alias_list.h"

#include <strings.h>

#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "reader/reader_app.h"

namespace tavik {
namespace {

constexpr std::size_t kMaxWord = 50;
// An alias file is a handful of lines; anything past this is not one.
constexpr std::size_t kMaxFile = 1 << 20;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The file as the scan "%50s : %50s" walks it: a word of at most 50
// characters (a longer run goes on as the next word), then, when a colon
// follows after optional white space, the word after it.
class AliasScanner {
 public:
  explicit AliasScanner(std::string_view text) : text_(text) {}

  // 0 at the end, 1 for a lone word, 2 for a word, a colon and a word.
  int next(std::string& first, std::string& second) {
    skipSpace();
    first = word();
    if (first.empty()) return 0;
    skipSpace();
    if (at_ >= text_.size() || text_[at_] != ':') return 1;
    ++at_;
    skipSpace();
    second = word();
    return second.empty() ? 1 : 2;
  }

 private:
  void skipSpace() {
    while (at_ < text_.size() && isSpace(text_[at_])) ++at_;
  }
  std::string word() {
    std::size_t start = at_;
    while (at_ < text_.size() && at_ - start < kMaxWord && !isSpace(text_[at_])) ++at_;
    return std::string(text_.substr(start, at_ - start));
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

AliasList::LoadResult AliasList::load(const std::string& path) {
  TAVIK_TRACE("loadAliases", "tavmail");
  std::unique_ptr<File> file = File::open(path, "r");
  if (file == nullptr) return kMissing;
  std::string text;
  char buffer[4096];
  while (text.size() < kMaxFile) {
    std::size_t got = file->read(buffer, sizeof buffer);
    if (got == 0) break;
    text.append(buffer, got);
  }
  entries_.clear();
  AliasScanner scanner(text);
  std::string first, second;
  for (;;) {
    int words = scanner.next(first, second);
    if (words == 0) break;
    if (words == 2) {
      entries_.push_back(AliasEntry{first, {second}});
    } else if (entries_.empty()) {
      return kInvalid;
    } else {
      entries_.back().aliasValues.push_back(first);
    }
  }
  return kLoaded;
}

void AliasList::expand(std::string_view word, std::vector<std::string>& out) {
  for (AliasEntry& entry : entries_) {
    if (entry.aliasName.size() != word.size() ||
        ::strncasecmp(entry.aliasName.data(), word.data(), word.size()) != 0) {
      continue;
    }
    if (entry.expanding) break;
    entry.expanding = true;
    for (const std::string& value : entry.aliasValues) expand(value, out);
    entry.expanding = false;
    return;
  }
  out.emplace_back(word);
}

AliasList& readerAliases() {
  static AliasList aliases;
  return aliases;
}

std::string aliasFilePath(const Settings& settings) { return settings.baseDir.path("tavik.ali"); }

void loadAliases(const Settings& settings) {
  if (readerAliases().load(aliasFilePath(settings)) == AliasList::kInvalid) {
    alert("Invalid alias file");
  }
}

}  // namespace tavik
