#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reader/search_pattern.h"

namespace tavik {

class ArticleText;
class NewsGroup;
class Thread;
class ThreadList;

// The searches behind "Article/Search", "Thread/Search", "Group/Search" and
// "Search/Continue", without the windows: each says where the pattern is
// and the caller opens the article, highlights the line or shows the
// message. Every search finds nothing with an empty pattern.
//
// On a hit in a thread or group the article is opened with its highlight
// cleared and findInArticle(article, -1, pattern) gives the line to
// highlight. Group search runs over the group's open thread list; when none
// is open (or it is another group's) the group is opened first, and a group
// without articles is not found. An empty pattern needs no opening: report
// the scope's message at once.

inline constexpr std::string_view kTextNotFound = "Text not found";
inline constexpr std::string_view kTextNotFoundInThread = "Text not found in this thread";
inline constexpr std::string_view kTextNotFoundInGroup = "Text not found in this group";

// The alert for a search of scope that found nothing.
std::string_view notFoundMessage(SearchScope scope);

// Article search: the index of the first display line after line after
// (-1 to start at the first line) whose text holds the pattern; -1 when no
// later line does. A match never spans two lines; the lines are searched
// as displayed (word-wrapped, ROT13 as shown).
int findInArticle(const ArticleText& article, int after, const SearchPattern& pattern);

// Thread search.

// The first article of thread to search: the one after the article shown
// when that article is one of thread's, else 0. shown is the article
// window's article, nullptr when there is no article window.
int threadSearchStart(const Thread& thread, const ArticleText* shown);

struct ThreadSearchResult {
  int article = -1;   // index in the thread of the first article with a hit
  std::string alert;  // "Not enough memory to hold article text", for the caller to show
  bool found() const { return article >= 0; }
};

// Searches the texts of thread's articles from index start on, in group's
// file, in chunks no longer than the longest of those articles nor 16384
// bytes, each overlapping the one before by the pattern length - 1 so that
// nothing is lost at a border. Not found without a buffer (alert set).
ThreadSearchResult findInThread(NewsGroup& group, const Thread& thread, int start,
                                const SearchPattern& pattern);

// Group search.

struct GroupSearchStart {
  bool failAtOnce = false;  // the group's last article is shown: nothing follows it
  int64_t position = 0;     // where in the group file to begin
};

// Just after the article shown when it is one of group's articles (and not
// its last), else the start of the file.
GroupSearchStart groupSearchStart(const NewsGroup& group, const ArticleText* shown);

struct GroupSearchResult {
  Thread* thread = nullptr;  // the thread of the article holding the hit
  int article = -1;          // its index in that thread
  std::string alert;         // as for ThreadSearchResult
  bool found() const { return thread != nullptr; }
};

// Searches list's group file from position on, in chunks of 16384 bytes (or
// what memory allows) that overlap by the pattern length - 1. A hit is
// given to the first article, threads in list order and articles in thread
// order, whose extent in the file holds the hit's first character; a hit
// in no article (a separator line) is passed over. list must be the
// thread list of its group and stays unchanged.
GroupSearchResult findInGroup(const ThreadList& list, int64_t position, const SearchPattern& pattern);

// "Search/Continue", after the article window (when there is one) found no
// further line with findInArticle from its highlighted line: which search
// runs next and what to say when it finds nothing.
enum class SearchStep {
  kNone,    // nothing more to search
  kThread,  // findInThread over the thread selected in the thread list
  kGroup,   // findInGroup over the group selected in the group list
};
struct ContinuePlan {
  SearchStep step = SearchStep::kNone;
  std::string_view notFound;  // empty: say nothing
};
// threadSelected: a thread list is open and has a selected thread;
// groupSelected: the group list has a selected group.
ContinuePlan planContinueSearch(SearchScope scope, bool threadSelected, bool groupSelected);

}  // namespace tavik
