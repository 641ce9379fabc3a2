#include "reader/reply_threads.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/parse_line.h"
#include "message/message_date.h"
#include "reader/news_group.h"

namespace tavik {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kWindowBytes = 256 * 1024;
// References longer than this are read up to here (the last identifiers
// are the ones that matter, but a news server keeps the list shorter).
constexpr std::size_t kMaxField = 8192;
constexpr std::size_t kMaxHeader = 16384;

// Reads a group file through a window, so that the headers of articles in
// file order cost one read per window rather than one per header.
class FileWindow {
 public:
  explicit FileWindow(NewsGroup& group) : group_(group), buffer_(kWindowBytes + 1) {}

  // Up to length bytes at offset; fewer at the end of the file.
  std::string_view at(int64_t offset, std::size_t length) {
    length = std::min(length, kWindowBytes);
    if (start_ < 0 || offset < start_ || offset + static_cast<int64_t>(length) > start_ + size_) {
      start_ = offset;
      size_ = group_.readText(offset, static_cast<int32_t>(kWindowBytes), buffer_.data());
      if (size_ < 0) size_ = 0;
    }
    const std::size_t from = static_cast<std::size_t>(offset - start_);
    const std::size_t have = static_cast<std::size_t>(size_) - from;
    return std::string_view(buffer_.data() + from, std::min(length, have));
  }

 private:
  NewsGroup& group_;
  std::vector<char> buffer_;
  int64_t start_ = -1;
  int64_t size_ = 0;
};

std::size_t articleLength(const IndexEntry& entry) { return entry.length & IndexEntry::kMaxLength; }

// The value of a header field at distance pos in the article, its folded
// lines included.
std::string_view fieldAt(FileWindow& window, const IndexEntry& entry, uint16_t pos) {
  if (pos == 0 || pos >= articleLength(entry)) return std::string_view();
  std::string_view text = window.at(int64_t{entry.offset} + pos, std::min(kMaxField, articleLength(entry) - pos));
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    if (at + 1 >= text.size() || (text[at + 1] != ' ' && text[at + 1] != '\t')) return text.substr(0, at);
  }
  return text;
}

// The message identifiers ("<...>") of a value, in order.
std::vector<std::string_view> identifiers(std::string_view value) {
  std::vector<std::string_view> ids;
  for (std::size_t open = value.find('<'); open != std::string_view::npos; open = value.find('<', open + 1)) {
    const std::size_t close = value.find('>', open);
    if (close == std::string_view::npos) break;
    ids.push_back(value.substr(open, close - open + 1));
    open = close;
  }
  return ids;
}

std::optional<int64_t> articleDate(FileWindow& window, const IndexEntry& entry) {
  const std::string_view header = window.at(entry.offset, std::min(kMaxHeader, articleLength(entry)));
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find('\n', at);
    if (end == std::string_view::npos) end = header.size();
    std::string_view line = header.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    if (startsWithNoCase(line, "Date:")) return parseMessageDate(line.substr(5));
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::vector<ReplyThread> threadByReferences(NewsGroup& group, const std::vector<IndexedArticle>& articles) {
  const std::size_t n = articles.size();
  FileWindow window(group);

  std::unordered_map<std::string, std::size_t> byId;
  byId.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<std::string_view> id = identifiers(fieldAt(window, articles[i].entry, articles[i].entry.messageIdPos));
    if (!id.empty()) byId.emplace(std::string(id.front()), i);
  }

  std::vector<std::size_t> parent(n, kNone);
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<std::string_view> refs =
        identifiers(fieldAt(window, articles[i].entry, articles[i].entry.referencesPos));
    for (auto ref = refs.rbegin(); ref != refs.rend(); ++ref) {
      auto found = byId.find(std::string(*ref));
      if (found != byId.end() && found->second != i) {
        parent[i] = found->second;
        break;
      }
    }
  }

  // Roots, with loops cut: a walk up that meets itself makes the article it
  // started from a root.
  std::vector<std::size_t> root(n, kNone);
  std::vector<std::size_t> path;
  std::vector<uint8_t> onPath(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t at = i;
    while (root[at] == kNone && !onPath[at]) {
      onPath[at] = 1;
      path.push_back(at);
      if (parent[at] == kNone) {
        root[at] = at;
        break;
      }
      at = parent[at];
    }
    if (root[at] == kNone) {
      // A loop closed at `at`: cut its parent link.
      parent[at] = kNone;
      root[at] = at;
    }
    const std::size_t top = root[at];
    for (std::size_t p : path) {
      root[p] = top;
      onPath[p] = 0;
    }
    path.clear();
  }

  // Threads by the fingerprint of their roots, in order of first article.
  std::vector<ReplyThread> threads;
  std::unordered_map<uint64_t, std::size_t> byFingerprint;
  std::vector<std::vector<std::size_t>> roots;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = root[i];
    auto [slot, added] = byFingerprint.emplace(articles[r].fingerprint.key(), threads.size());
    if (added) {
      threads.push_back(ReplyThread{r, {}});
      roots.emplace_back();
    }
    if (r == i) roots[slot->second].push_back(i);
  }

  std::vector<std::vector<std::size_t>> children(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (parent[i] != kNone) children[parent[i]].push_back(i);
  }
  std::vector<std::optional<int64_t>> dates(n);
  std::vector<uint8_t> dated(n, 0);
  auto dateOf = [&](std::size_t i) -> const std::optional<int64_t>& {
    if (!dated[i]) {
      dates[i] = articleDate(window, articles[i].entry);
      dated[i] = 1;
    }
    return dates[i];
  };
  auto byDate = [&](std::vector<std::size_t>& siblings) {
    if (siblings.size() < 2) return;
    // Undated articles after the dated ones.
    auto key = [&](std::size_t i) {
      return std::pair(dateOf(i).value_or(std::numeric_limits<int64_t>::max()), articles[i].number);
    };
    std::sort(siblings.begin(), siblings.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  };

  std::vector<std::size_t> stack;
  for (std::size_t t = 0; t < threads.size(); ++t) {
    byDate(roots[t]);
    for (auto r = roots[t].rbegin(); r != roots[t].rend(); ++r) stack.push_back(*r);
    while (!stack.empty()) {
      const std::size_t at = stack.back();
      stack.pop_back();
      threads[t].articles.push_back(at);
      byDate(children[at]);
      for (auto c = children[at].rbegin(); c != children[at].rend(); ++c) stack.push_back(*c);
    }
  }
  return threads;
}

}  // namespace tavik
