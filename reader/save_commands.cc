// Saving articles and threads to a file or into a mail folder.

#include "common/checked_file.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "reader/article_text.h"
#include "reader/article_window.h"
#include "message/mime_message.h"
#include "reader/command_levels.h"
#include "reader/news_group.h"
#include "reader/reader_app.h"
#include "reader/reader_commands.h"
#include "reader/save_dialog.h"
#include "reader/thread_list.h"
#include "reader/user_text_file.h"
#include "reader/users_mail.h"

namespace tavik {
namespace {

// Decides whether the folder actions offer to delete what they copied. Without a reader the answer
// is false, so nothing is offered.
bool fromDeletableGroup() {
  ReaderApp* reader = readerApp();
  return reader != nullptr && reader->state().deletableGroup() != nullptr;
}

// Mode "a" keeps what the file already holds, so repeated saves under one name follow each other.
// On false the callers return 0, which leaves the dialog open for another name.
bool openForAppending(CheckedFile* file) { return openUserText(*file, savedFileName(), "a", "file"); }

// An article as a person reads it (decoded when it is MIME or not UTF-8)
// and an empty line.
void appendDecoded(NewsGroup& group, const ArticleRef& article, File& out, const std::string& charset) {
  // An entry whose masked length is zero is not read for decoding and goes straight to quote
  // below, as does an article whose block comes back null.
  if ((article.entry.length & IndexEntry::kMaxLength) != 0) {
    ArticleTextBlock block = group.readArticle(article.entry);
    if (block.text != nullptr) {
      const DecodedArticle decoded =
          decodeArticle(std::string_view(block.text.get(), static_cast<std::size_t>(block.length)), charset);
      // Text that decoding left unchanged is written by quote instead. The return in this branch
      // keeps a decoded article from being written twice.
      if (decoded.changed) {
        out.write(decoded.text);
        out.write("\n");
        return;
      }
    }
  }
  group.quote(out, article.entry, 0, "");
  out.write("\n");
}

// A part's decoded bytes into a new file, after asking before one is
// replaced.
int savePartToFile(ArticleText& article, int part) {
  const std::string name = savedFileName();
  // The name is opened for reading just to learn whether it is taken. A refusal returns 1, so the
  // dialog closes with the old file untouched, while a failed open below returns 0 and the dialog
  // stays.
  if (File::open(name, "rb") != nullptr && !confirm("Replace the file\n" + name)) return 1;
  CheckedFile out;
  if (!out.open(name, "wbp", "file")) return 0;
  const std::string& data = article.attachments()[static_cast<std::size_t>(part)].data;
  out->write(data.data(), data.size());
  return 1;
}

}  // namespace

// The dialog is not modal, so nothing is written yet when this returns. saveArticleToFile looks up
// the window and its selected line again when it runs.
int saveArticle(const std::string&) {
  TAVIK_TRACE("saveArticle", "tavik");
  ArticleWindow* window = shownArticle();
  // On the line of a MIME part it is the part that is saved.
  if (window != nullptr) saveItem(false, window->article().attachmentOnLine(window->view().selected) >= 0);
  return 1;
}

int saveThread(const std::string&) {
  TAVIK_TRACE("saveThread", "tavik");
  if (selectedThread() != nullptr) saveItem(true);
  return 1;
}

int folderArticle(const std::string&) {
  TAVIK_TRACE("folderArticle", "tavik");
  if (shownArticle() != nullptr) folderItem(false);
  return 1;
}

int folderThread(const std::string&) {
  TAVIK_TRACE("folderThread", "tavik");
  if (selectedThread() != nullptr) folderItem(true);
  return 1;
}

int saveArticleToFile(const std::string&) {
  TAVIK_TRACE("saveArticleToFile", "tavik");
  ArticleWindow* window = shownArticle();
  // The window may have gone while the dialog stood open. Answering 1 closes the dialog, as there
  // is nothing left to save.
  if (window == nullptr) return 1;
  // On the line that lists a MIME part the part itself is saved.
  const int part = window->article().attachmentOnLine(window->view().selected);
  if (part >= 0) return savePartToFile(window->article(), part);
  CheckedFile out;
  if (!openForAppending(&out)) return 0;
  window->article().quote(*out, ArticleText::kSaveToFile, "", true);
  // Set only after the text went out: saving a part or failing to open the file returns earlier
  // and leaves the status alone.
  window->article().setStatus(kReadFlag);
  return 1;
}

int saveThreadToFile(const std::string&) {
  TAVIK_TRACE("saveThreadToFile", "tavik");
  Thread* thread = selectedThread();
  ReaderApp* reader = readerApp();
  // Tested before the file is opened, so that a missing thread or group does not leave a new empty
  // file behind.
  if (thread == nullptr || reader == nullptr || reader->state().currentGroup() == nullptr) return 1;
  CheckedFile out;
  if (!openForAppending(&out)) return 0;
  NewsGroup& group = *reader->state().currentGroup();
  const std::string charset = reader->state().settings().unlabelledCharset.value();
  for (const ArticleRef& article : thread->articles()) appendDecoded(group, article, *out, charset);
  return 1;
}

int saveArticleToFolder(const std::string&) {
  TAVIK_TRACE("saveArticleToFolder", "tavik");
  UsersMail* folder = findFolder(savedFolderName());
  ArticleWindow* window = shownArticle();
  if (folder == nullptr || window == nullptr) return 0;
  ArticleText& article = window->article();
  // The copy comes before any change of status, so after a failure the article keeps its flags and
  // the dialog stays open.
  if (copyToFolder(folder, article.article()) == 0) return 0;
  if (fromDeletableGroup()) {
    // Declining still marks the article read. Outside a deletable group neither flag is set.
    article.setStatus(confirm("Delete moved article\nfrom this folder") ? kDeletedFlag : kReadFlag);
  }
  return 1;
}

int saveThreadToFolder(const std::string&) {
  TAVIK_TRACE("saveThreadToFolder", "tavik");
  UsersMail* folder = findFolder(savedFolderName());
  Thread* thread = selectedThread();
  if (folder == nullptr || thread == nullptr) return 0;
  // The first failed copy ends the action before the delete question, so the thread is flagged
  // only when every article was copied.
  for (const ArticleRef& article : thread->articles()) {
    if (copyToFolder(folder, article) == 0) return 0;
  }
  if (fromDeletableGroup() && confirm("Delete moved thread\nfrom this folder")) {
    thread->setBits(kDeletedFlag);
    // The shown article's status letter follows.
    if (ArticleWindow* window = shownArticle()) window->article().setStatus(0);
  }
  return 1;
}

}  // namespace tavik
