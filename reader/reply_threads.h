#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/hash_string.h"
#include "newsbase/index_entry.h"

namespace tavik {

class NewsGroup;

// One article of a group as its index record gives it.
struct IndexedArticle {
  int32_t number = 0;
  IndexEntry entry;
  HashString fingerprint;
};

// A thread gathered by References: the article whose subject and
// fingerprint name it (the root of its first article, in index order) and
// its articles in reply order.
struct ReplyThread {
  std::size_t first = 0;
  std::vector<std::size_t> articles;  // indexes into the articles given
};

// Gathers articles (in index order) into threads by their References
// chains, read from group's file at the header distances of their records:
// an article joins the thread of the last article its References name that
// is in the group. An article without References, or whose chain names no
// article of the group, roots a thread of its own, and roots with the same
// subject fingerprint share one thread. Threads come in the order of their
// first article; each lists its articles depth first, a reply after the
// article it answers, siblings by their Date (equal dates by article
// number, articles without a readable Date after the others). A chain that loops is cut where it closes.
std::vector<ReplyThread> threadByReferences(NewsGroup& group, const std::vector<IndexedArticle>& articles);

}  // namespace tavik
