#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/list_model.h"
#include "reader/memory_reserve.h"
#include "message/mime_message.h"
#include "reader/news_group.h"
#include "reader/thread.h"

namespace tavik {

class File;
class NewsGroup;
class Progress;
class ReaderState;

// One display line: the place in the article text where it starts
// (NUL-terminated in place) and its width in columns.
struct ArticleLine {
  const char* text;
  uint16_t width;
};

// The reader's view of one article, everything but the drawing: the text
// split into display lines (word wrap in the body), the interesting header
// fields, the title with the status letter, sideways scrolling, quoting,
// ROT13 and the read marks. The article window renders the lines from it.
//
// The text is split in place: lines and header fields point into the one
// text block, which lives as long as the view (until reloadFrom). A MIME
// article, or one whose text is not UTF-8, is shown decoded: the block then
// holds the decoded text (the line layout runs over it), and parts that
// are not text are listed on lines of their own. Widths count terminal
// cells; the stored article is never changed. The view
// belongs to one thread of the open thread list and must be destroyed before
// that list is.
class ArticleText : public ListModel {
 public:
  enum QuoteKind { kFollowUp = 0, kMailReply = 1, kForward = 2, kSaveToFile = 3 };
  static constexpr std::size_t kTitleSubject = 75;
  // Columns looked at when measuring and expanding a line.
  static constexpr int kMaxColumns = 1024;
  // The width a line asks for at least is capped so the window is not
  // forced wider than the screen.
  static constexpr int kItemWidthCap = 78;
  static constexpr int32_t kProgressAbove = 10000;

  // Reads the text of thread's article (thread.article(index) is article;
  // position is its place in the thread, from 1) from the group file and
  // lays it out, reporting progress as "Loading article" for long texts.
  ArticleText(ReaderState& state, Thread& thread, int position, const ArticleRef& article,
              Progress& progress);
  ~ArticleText() override;
  ArticleText(const ArticleText&) = delete;
  ArticleText& operator=(const ArticleText&) = delete;

  // Reads the text anew from the file at path (rewritten by a user
  // program) and lays it out again. False, article unchanged, when the file
  // cannot be opened.
  bool reloadFrom(const std::string& path, Progress& progress);

  // Messages for the user collected while reading and laying out the text
  // ("Not enough memory to hold article text", the truncation alert, "Low
  // on memory - only part of article read"), oldest first; taking them
  // empties the list.
  std::vector<std::string> takeAlerts();

  NewsGroup& group() const;
  Thread& thread() const { return thread_; }
  const ArticleRef& article() const { return article_; }
  int position() const { return position_; }

  // Header fields: values inside the text, or their defaults. Valid while
  // the view lives and until reloadFrom.
  const char* replyTo() const { return replyTo_; }  // Reply-To, else From
  const char* organisation() const { return organisation_; }
  const char* messageId() const { return messageId_; }
  const char* newsgroups() const { return newsgroups_; }  // Followup-To, Newsgroups, group name
  const char* subject() const { return subject_; }  // one "Re:" dropped
  const char* references() const { return references_; }
  const char* distribution() const { return distribution_; }

  // "%c:%.*s": status letter and at most 75 characters of the subject.
  const std::string& title() const { return title_; }
  // U, R, K or D from the article's flag byte ("URKKDDDD").
  char statusLetter() const;

  // Index of the blank line that ends the header; 0 when the header did not
  // end. The body starts after it (null when the header did not end).
  int headerLines() const { return headerLines_; }
  const char* bodyStart() const { return bodyStart_; }
  // The line the window shows at its top when opened: the first body line,
  // or line 0 when the header did not end.
  int firstShownLine() const { return headerEnded_ ? headerLines_ + 1 : 0; }

  int lineCount() const { return static_cast<int>(lines_.size()); }
  std::string_view lineText(int index) const;
  int lineWidth(int index) const;
  int widestLine() const { return widest_; }
  // The line as shown: tabs expanded to the next multiple of TabWidth,
  // columns hScroll() .. hScroll() + columns - 1 (fewer at the line's end).
  std::string displayText(int index, int columns) const;

  // Sideways scrolling; each returns true when the offset changed (redraw).
  int hScroll() const { return hScroll_; }
  bool scrollHome();                     // ^Home
  bool scrollEnd(int innerWidth);        // ^End
  bool scrollLeft();                     // Left, ^PgUp
  bool scrollRight(int innerWidth);      // Right, ^PgDn

  // Writes the article into out for a follow-up, mail reply, forward or
  // save, each line as leadIn + line (the group's quote), from line 0 with
  // includeHeader, else from the first body line; the save writes the whole
  // article and an empty line. False when out shows a write error.
  bool quote(File& out, QuoteKind kind, std::string_view leadIn, bool includeHeader);
  // The bare address of replyTo: inside "<...>", else up to the first blank,
  // tab or "()<>[]"; at most 80 characters.
  std::string replyAddress() const;
  // ROT13 of the body's letters, in place; twice restores it.
  void rot13();
  // Parts of a MIME article that are not shown as text, in order; each is
  // listed on a line of the body.
  const std::vector<MimeAttachment>& attachments() const { return attachments_; }
  // The index in attachments() of the part listed on line, or -1.
  int attachmentOnLine(int line) const;
  // Writes the decoded bytes of attachment index to a new file at path
  // (replacing one that is there: the caller asks first). False when the
  // file cannot be written.
  bool saveAttachment(int index, const std::string& path) const;
  // Whether the text shown differs from the stored one (decoded).
  bool decoded() const { return decoded_; }

  // Selects the first line after the selected one whose text matches; false
  // (selection kept) when none does.
  bool findNextLine(const std::function<bool(std::string_view)>& matches);

  // Set or clear flag bits of the article; the thread's unread count
  // follows the read bit and the title its status letter. Return the bits
  // that changed.
  uint8_t setStatus(uint8_t bits);
  uint8_t clearStatus(uint8_t bits);
  // Enter on the article: sideways offset to 0 and the article marked read
  // (the title is not touched; the window moves on to the next article).
  void activate();

  // The two lines above the text: "Group: %-40s Lines: %-4d Art: %5d of
  // %-5d" and "From: %.*s at %.*s".
  std::string groupLineText() const;
  std::string fromLineText() const;

  // ListModel.
  int itemCount() const override { return lineCount(); }
  std::string itemText(int index) const override { return displayText(index, kMaxColumns); }
  int itemWidth(int index) const override;
  int itemMaxWidth(int index) const override { return lineWidth(index); }

 private:
  void load(int32_t length, Progress& progress);
  void takeText(ArticleTextBlock block);
  // The text the lines are made from: the block, or the decoded text.
  char* textStart() const;
  bool quoteDecoded(File& out, int skip, std::string_view leadIn) const;
  int tabWidth() const;
  uint16_t measure(const char* line) const;
  void statusChanged(uint8_t changed, bool set, bool updateTitle);

  ReaderState& state_;
  Thread& thread_;
  ArticleRef article_;
  int position_;

  const char* replyTo_;
  const char* organisation_;
  const char* messageId_;
  const char* newsgroups_;
  const char* subject_;
  const char* references_;
  const char* distribution_;
  std::string title_;

  TextBlock text_;
  const char* bodyStart_ = nullptr;
  const char* textEnd_ = nullptr;
  int headerLines_ = 0;
  bool headerEnded_ = false;
  int hScroll_ = 0;
  int widest_ = 0;
  std::vector<ArticleLine> lines_;
  std::vector<std::string> alerts_;
  // A decoded article: the text split for display, a copy kept whole for
  // quoting, the parts listed and the lines listing them.
  bool decoded_ = false;
  std::string shownText_;
  std::string decodedCopy_;
  std::vector<MimeAttachment> attachments_;
  std::vector<int> attachmentLines_;
};

}  // namespace tavik
