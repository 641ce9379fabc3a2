#include "reader/reply_threads.h"

#include <algorithm>
#include <cctype>
#include <functional>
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

// The first article of each Message-ID, found without a node per article:
// the identifiers sit in one block of text and an open-addressed table of
// article indexes points into it. A table of nodes keyed by strings costs a
// group of a million articles most of its opening time in cache misses.
class IdTable {
 public:
  explicit IdTable(std::size_t articles) : start_(articles + 1, 0) {
    std::size_t size = 16;
    while (size < articles * 2) size *= 2;
    slots_.assign(size, Slot{});
    text_.reserve(articles * 24);
  }

  // Article i's identifier (empty: none); call for every i in order.
  void add(std::size_t i, std::string_view id) {
    text_.append(id);
    start_[i + 1] = text_.size();
    if (id.empty()) return;
    const std::size_t hash = std::hash<std::string_view>()(id);
    for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[at];
      if (slot.article == kEmpty) {
        slot = Slot{static_cast<uint32_t>(hash >> 32), static_cast<uint32_t>(i)};
        return;
      }
      // The first article of an identifier keeps it.
      if (slot.hash == static_cast<uint32_t>(hash >> 32) && idOf(slot.article) == id) return;
    }
  }

  // The article holding id, or kNone.
  std::size_t find(std::string_view id) const {
    const std::size_t hash = std::hash<std::string_view>()(id);
    for (std::size_t at = hash & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[at];
      if (slot.article == kEmpty) return kNone;
      if (slot.hash == static_cast<uint32_t>(hash >> 32) && idOf(slot.article) == id) return slot.article;
    }
  }

 private:
  static constexpr uint32_t kEmpty = std::numeric_limits<uint32_t>::max();
  struct Slot {
    uint32_t hash = 0;
    uint32_t article = kEmpty;
  };
  std::string_view idOf(std::size_t i) const {
    return std::string_view(text_).substr(start_[i], start_[i + 1] - start_[i]);
  }

  std::string text_;
  std::vector<std::size_t> start_;
  std::vector<Slot> slots_;
};

}  // namespace

std::vector<ReplyThread> threadByReferences(NewsGroup& group, const std::vector<IndexedArticle>& articles) {
  const std::size_t n = articles.size();
  // Article indexes are kept in 32 bits in the table.
  if (n >= std::numeric_limits<uint32_t>::max()) return {};
  FileWindow window(group);

  // Each article's parent: the table of identifiers is dropped once they
  // are found, before the threads are built.
  std::vector<std::size_t> parent(n, kNone);
  {
    IdTable byId(n);
    for (std::size_t i = 0; i < n; ++i) {
      const std::vector<std::string_view> id =
          identifiers(fieldAt(window, articles[i].entry, articles[i].entry.messageIdPos));
      byId.add(i, id.empty() ? std::string_view() : id.front());
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::vector<std::string_view> refs =
          identifiers(fieldAt(window, articles[i].entry, articles[i].entry.referencesPos));
      for (auto ref = refs.rbegin(); ref != refs.rend(); ++ref) {
        const std::size_t found = byId.find(*ref);
        if (found != kNone && found != i) {
          parent[i] = found;
          break;
        }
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

  // The answers to each article, in index order, as one array: children
  // of article a are child[firstChild[a] .. firstChild[a + 1]).
  std::vector<std::size_t> firstChild(n + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (parent[i] != kNone) ++firstChild[parent[i] + 1];
  }
  for (std::size_t i = 0; i < n; ++i) firstChild[i + 1] += firstChild[i];
  std::vector<std::size_t> child(firstChild[n]);
  {
    std::vector<std::size_t> next(firstChild.begin(), firstChild.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
      if (parent[i] != kNone) child[next[parent[i]]++] = i;
    }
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
  auto byDate = [&](std::size_t* begin, std::size_t* end) {
    if (end - begin < 2) return;
    // Undated articles after the dated ones.
    auto key = [&](std::size_t i) {
      return std::pair(dateOf(i).value_or(std::numeric_limits<int64_t>::max()), articles[i].number);
    };
    std::sort(begin, end, [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  };

  std::vector<std::size_t> stack;
  for (std::size_t t = 0; t < threads.size(); ++t) {
    byDate(roots[t].data(), roots[t].data() + roots[t].size());
    for (auto r = roots[t].rbegin(); r != roots[t].rend(); ++r) stack.push_back(*r);
    while (!stack.empty()) {
      const std::size_t at = stack.back();
      stack.pop_back();
      threads[t].articles.push_back(at);
      std::size_t* first = child.data() + firstChild[at];
      std::size_t* last = child.data() + firstChild[at + 1];
      byDate(first, last);
      while (last != first) stack.push_back(*--last);
    }
  }
  return threads;
}

}  // namespace tavik
