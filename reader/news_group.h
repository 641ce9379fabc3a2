#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/protected.h"
#include "newsbase/article_flags.h"
#include "newsbase/index_entry.h"
#include "reader/memory_reserve.h"

namespace tavik {

class File;
class Progress;
class ReaderState;
class ThreadList;

// The text of one article as fetched from its file.
struct ArticleTextBlock {
  TextBlock text;  // NUL-terminated; null when there was no memory for it
  int32_t length = 0;
  // What the user must be told ("Not enough memory to hold article text",
  // the truncation alert); empty when nothing. The caller shows it.
  std::string alert;
};

// One line of the active file in the reader: the group's article range, one
// flag byte per article number and the counts the list line shows. Mail
// groups derive from it and override the virtual operations.
class NewsGroup : public Protected {
 public:
  static constexpr std::size_t kMaxName = 60;
  static constexpr std::size_t kMaxFile = 8;
  // A count is a width of memory only: the flag bytes of count() + 1
  // articles must fit an int32_t index.
  static constexpr int32_t kMaxArticles = INT32_MAX - 1;
  static constexpr std::size_t kMaxQuoteLine = 1024;

  // From one active-file line (tokens separated by blanks and tabs: name,
  // file, low, high) and the number of active-file lines before it. Fatal
  // "active file corrupt at line %d" when a token is missing or the group
  // would hold a negative number of articles or more than kMaxArticles;
  // fatal "Out of memory" when the flag bytes cannot be had. state must
  // outlive the group.
  NewsGroup(ReaderState& state, std::string_view activeLine, int lineNumber);
  // Closes the open news file if it is this group's.
  ~NewsGroup() override;

  const std::string& name() const { return name_; }
  const std::string& file() const { return file_; }
  int32_t low() const { return low_; }
  int32_t high() const { return high_; }
  // Articles in the group: high - low.
  int32_t count() const { return static_cast<int32_t>(high_ - low_); }
  int32_t unread() const { return unread_; }
  bool modified() const { return modified_ != 0; }
  void setModified(bool modified) { modified_ = modified ? 1 : 0; }

  bool holds(int32_t number) const { return number > low_ && number <= high_; }
  // The flag byte of an article; 1 (read) for a number outside the group.
  uint8_t flags(int32_t number) const;
  // Return the bits that were newly set / cleared; numbers outside the group
  // give 0. A change redraws the group's line, keeps unread and sets
  // modified.
  uint8_t setBits(int32_t number, uint8_t bits);
  uint8_t clearBits(int32_t number, uint8_t bits);
  // The same on every article at once. With the read bit, unread becomes 0
  // (set) or count() (clear), and so do the counts of the open thread list
  // when it shows this group.
  void setBitsOnAll(uint8_t bits);
  void clearBitsOnAll(uint8_t bits);

  // Virtual operations, in the order mail groups override them.

  // The group's line in the group list and the width it asks for.
  virtual std::string listLine() const;
  virtual int lineWidth() const;
  // Threads of the group: clears deletableGroup, then loads the index
  // (fatal messages of ThreadList). The group must have articles.
  virtual std::unique_ptr<ThreadList> createThreadList(Progress& progress);
  // Makes room for n articles (low + 1 .. low + n); the new ones are unread.
  // Fatal "Out of memory" when the flag bytes cannot be had. Does nothing
  // when n is not above count().
  virtual void grow(int32_t n);
  // BaseDir + "newsbase/" + file + extension ("" for the group file, ".cdx"
  // for the index).
  virtual std::string filePath(std::string_view extension) const;
  // "%s " with the name, "%ld " for every article with a non-zero flag byte,
  // "\\ \n" after every 10th number, then "\n"; clears modified.
  virtual void writeReadListEntry(File& out);
  // Offset of the end separator line "@@@@END" within the last 12 characters
  // of text (at the start or after a line feed, followed by the end, CR or
  // LF); -1 when there is none.
  virtual int32_t endSeparator(std::string_view text) const;
  // True for an index record that stands for no article (a mail message
  // left for the next purge); the thread list passes over it.
  virtual bool skipsRecord(const IndexEntry&) const { return false; }
  // The bytes of the article of entry: its 24-bit length (a mail group reads
  // a message too long for that up to the next message).
  virtual int64_t articleLength(const IndexEntry& entry) const;

  // Text fetching. All of them read through the reader's open news file.

  // The text of the article at entry.offset, entry.length bytes, whole: cut
  // only to what memory allows (with the alert "Insufficient
  // memory\nArticle truncated\nfrom %ld to %ld chars"), and without a trailing end separator and the white
  // space before it. Fatal "Invalid article ID" for a length of 0.
  ArticleTextBlock readArticle(const IndexEntry& entry);
  // The same for the whole of an open file (a user program's rewrite).
  ArticleTextBlock readArticle(File& source);

  // Reads up to length bytes at offset into buffer and puts a NUL after
  // them; the number read.
  int32_t readText(int64_t offset, int32_t length, char* buffer);
  // One line of at most size bytes at offset (a negative offset continues
  // after the last read), cut at its first CR or LF. False at end of file.
  bool readLine(int64_t offset, std::size_t size, std::string* line);

  // Copies the article of entry to out line by line, each line written as
  // prefix + line + "\n": skips the first skip lines and then any lines
  // beginning with "!# rnews", and stops at the article's end or at an end
  // separator line in its last 12 bytes. Lines longer than kMaxQuoteLine
  // are written in pieces. False when out shows a write error.
  bool quote(File& out, const IndexEntry& entry, int skip, std::string_view prefix);

 protected:
  ReaderState& state() const { return state_; }
  // The group holds exactly flags.size() articles low + 1 .. with these
  // flag bytes; unread follows their read bits. Fatal "Out of memory" as
  // for grow.
  void replaceFlags(const std::vector<uint8_t>& flags);

 private:
  // length is the article's size in its file; read fills the buffer with
  // up to the given number of bytes and a NUL and returns how many it read.
  ArticleTextBlock fetchArticle(int32_t length, const std::function<int32_t(char*, int32_t)>& read);
  ArticleTextBlock finishArticle(TextBlock text, int32_t length, int32_t fullLength);
  uint8_t* flagByte(int32_t number) const;
  void allBitsChanged(uint8_t bits, bool set);

  ReaderState& state_;
  std::string name_;
  std::string file_;
  int32_t low_ = 0;
  int32_t high_ = 0;
  // From calloc: an active line may name a range far larger than the
  // articles a group holds, and untouched zero pages cost nothing.
  struct FreeFlags {
    void operator()(uint8_t* flags) const { std::free(flags); }
  };
  using FlagBytes = std::unique_ptr<uint8_t[], FreeFlags>;
  static FlagBytes allocateFlags(int64_t bytes);
  FlagBytes readFlags_;  // count() + 1 bytes in use
  // Bytes held at readFlags_: grow makes room by half again at once, so
  // messages added one at a time cost no copy of all the flags each.
  int64_t flagCapacity_ = 0;
  int32_t unread_ = 0;
  int16_t modified_ = 0;
};

}  // namespace tavik
