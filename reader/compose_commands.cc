// The writing commands: a new article or mail, a follow-up, a mail reply and
// a forward, each through post.tmp, the user's editor, the header dialog
// and the outgoing queue.

#include <cctype>
#include <memory>
#include <strings.h>

#include "common/checked_file.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "reader/alias_list.h"
#include "reader/article_text.h"
#include "reader/article_window.h"
#include "reader/command_levels.h"
#include "reader/compose.h"
#include "reader/editor_run.h"
#include "reader/header_dialog.h"
#include "message/header_fields.h"
#include "reader/post_file.h"
#include "reader/posting_queue.h"
#include "reader/message_log.h"
#include "reader/news_group.h"
#include "reader/outgoing_mail_window.h"
#include "reader/quote_dialog.h"
#include "reader/reader_app.h"
#include "reader/reader_commands.h"
#include "reader/recipient_list.h"
#include "reader/user_text_file.h"

namespace tavik {
namespace {

// The length is not compared, only the letters, so "Poster" and "POSTER" both match "poster".
bool equalsIgnoringCase(const std::string& text, const char* word) {
  return ::strcasecmp(text.c_str(), word) == 0;
}

// "Re: subject" or "Fwd: subject" from the article's subject, which has
// already lost one "Re:": leading blanks and one more "Re:" go too.
std::string replySubject(const char* articleSubject, int mode) {
  // For " re: Lunch" the first erase leaves "re: Lunch", the second "Lunch", and the result is
  // "Re: Lunch", or "Fwd: Lunch" when forwarding. Just one "Re:" is taken off here, in any mix of
  // case; a subject of blanks alone ends up as the bare prefix.
  std::string subject(articleSubject);
  std::size_t start = subject.find_first_not_of(' ');
  subject.erase(0, start == std::string::npos ? subject.size() : start);
  if (subject.size() >= 3 && ::strncasecmp(subject.c_str(), "Re:", 3) == 0) {
    start = subject.find_first_not_of(' ', 3);
    subject.erase(0, start == std::string::npos ? subject.size() : start);
  }
  return std::string(mode == kForwardMode ? "Fwd" : "Re") + ": " + subject;
}

ReplyContext replyContext(const ArticleText& article) {
  return ReplyContext{article.references(), article.messageId(), article.distribution()};
}

// The cast matters: std::ispunct is undefined for a negative char, which a byte above 127 can be.
bool isPunctuation(const std::string& text) {
  return text.size() == 1 && std::ispunct(static_cast<unsigned char>(text[0]));
}

// Null when no article window is shown; the commands that can work without an article pass that
// null on.
ArticleText* currentArticle() {
  ArticleWindow* window = shownArticle();
  return window != nullptr ? &window->article() : nullptr;
}

// The pointer is compared with the shown article before it is used, so an article that is no
// longer the one shown after the editor and the dialogs is neither touched nor marked.
void markRead(ArticleText* article) {
  if (article != nullptr && currentArticle() == article) article->setStatus(kReadFlag);
}

}  // namespace

RecipientList buildRecipients(const Settings& settings, int mode) {
  RecipientList recipients;
  AliasList& aliases = readerAliases();
  if (isMailMode(mode)) {
    addRecipients(0, recipients, headerField(kToGroups), aliases, settings);
  } else if (isPunctuation(settings.serverName.value())) {
    // A server name of one punctuation character is no address: the character is handed on with
    // the group names, in place of the 0 that the mail fields use.
    addRecipients(settings.serverName.value()[0], recipients, headerField(kToGroups), aliases,
                  settings);
  } else {
    // Otherwise the whole article goes to a single address, whatever groups it names: server name
    // "post" and news server "hub" give "post@hub".
    recipients.push_back(settings.serverName.value() + "@" + settings.newsServer.value());
  }
  addRecipients(0, recipients, headerField(kCcField), aliases, settings);
  addRecipients(0, recipients, headerField(kBccField), aliases, settings);
  // Sorting waits until all the fields are in, so an address given in both To and Cc is seen as
  // one duplicate.
  sortRecipients(recipients);
  return recipients;
}

// In news mode the first field holds group names, so it is left alone. Bcc is not expanded in any
// mode; its addresses reach the queue through the recipient list.
void expandHeaderAliases(int mode) {
  AliasList& aliases = readerAliases();
  if (isMailMode(mode)) setHeaderField(kToGroups, expandAliasesInText(headerField(kToGroups), aliases));
  setHeaderField(kCcField, expandAliasesInText(headerField(kCcField), aliases));
}

// Both tests are needed: an empty list has no unsafe address either, and would otherwise pass.
bool recipientsSafe(const RecipientList& recipients) {
  std::string unsafe = unsafeRecipient(recipients);
  if (unsafe.empty() && !recipients.empty()) return true;
  alert(recipients.empty() ? std::string("No recipients") : "Invalid address\n" + unsafe);
  return false;
}

// The steps run in a fixed order: editor, header dialog, recipients, queue, log. Each one that
// fails or is cancelled returns false at once, so nothing after it happens and the caller does not
// report the message as queued.
bool postMessage(const std::string& toGroups, ArticleText* article, int mode) {
  TAVIK_TRACE("postMessage", "tavpost");
  ReaderApp* reader = readerApp();
  if (reader == nullptr) return false;
  const Settings& settings = reader->settings();
  const std::string postFile = currentPostFile();
  if (!editForSending(settings, postFile)) return false;
  // Text mode: an editor that writes CR LF sends the same lines.
  std::unique_ptr<File> body = File::open(postFile, "r");
  if (body == nullptr) {
    alert(kNothingInPostFile);
    return false;
  }
  std::string to = toGroups;
  std::string subject;
  if (article != nullptr) {
    // An article whose groups read "poster" wants its answers by mail. The mode is changed before
    // the subject, the header and the recipients are worked out, because all three depend on it.
    if (mode == kNewsMode && equalsIgnoringCase(to, "poster")) {
      to = article->replyAddress();
      mode = kMailMode;
    } else if (equalsIgnoringCase(to, "/dev/null")) {
      // Cleared so that the user has to name a group: "/dev/null" contains letters and would pass
      // the header dialog's check, while an empty field does not.
      to.clear();
    }
    subject = replySubject(article->subject(), mode);
  }
  ReplyContext context;
  if (article != nullptr) context = replyContext(*article);
  if (!editHeader(settings, mode, article != nullptr ? &context : nullptr, subject, to)) return false;
  const int lines = countBodyLines(*body);
  RecipientList recipients = buildRecipients(settings, mode);
  if (!recipientsSafe(recipients)) return false;
  // Done only once the list has been accepted, so a refused message leaves the fields as they were
  // typed.
  expandHeaderAliases(mode);
  // queuePosting fills this in and logPosting takes it over, so the log is written only for a
  // message that was really queued.
  std::string lastText;
  if (!queuePosting(settings, mode, lines, recipients, *body, &lastText)) return false;
  logPosting(settings, mode, lastText);
  return true;
}

// The open group decides where the article goes, or else the one selected in the list; with
// neither, nothing is started. A news group is proposed as the Groups text, while a mail group
// leaves To empty for the user to fill in.
int sendArticle(const std::string&) {
  TAVIK_TRACE("sendArticle", "tavpost");
  ReaderApp* reader = readerApp();
  if (reader == nullptr) return 1;
  NewsGroup* group = reader->state().currentGroup();
  if (group == nullptr) group = selectedGroup();
  if (group == nullptr) return 1;
  const std::string name = group->name();
  // The prefix is compared with case: "Mail-work" is mail, but "mail-work" and "Mail" count as
  // news groups.
  const int mode = name.compare(0, 5, "Mail-") == 0 ? kMailMode : kNewsMode;
  ArticleText* article = currentArticle();
  Composition composition(reader->settings());
  if (quoteDialog(reader->settings(), nullptr, ArticleText::kFollowUp) &&
      postMessage(mode == kNewsMode ? name : "", nullptr, mode)) {
    composition.queued();
  }
  // Reached whether or not the message was queued, so cancelling still marks the shown article
  // read.
  markRead(article);
  return 1;
}

// Works without an article too: the To proposal is then empty and postMessage gets null, so no
// subject or references are derived.
int mailReplyToArticle(const std::string&) {
  TAVIK_TRACE("mailReplyToArticle", "tavpost");
  ReaderApp* reader = readerApp();
  if (reader == nullptr) return 1;
  ArticleText* article = currentArticle();
  Composition composition(reader->settings());
  if (quoteDialog(reader->settings(), article, ArticleText::kMailReply) &&
      postMessage(article != nullptr ? article->replyAddress() : "", article, kMailMode)) {
    composition.queued();
  }
  markRead(article);
  return 1;
}

int commentToArticle(const std::string& name) {
  TAVIK_TRACE("commentToArticle", "tavpost");
  ReaderApp* reader = readerApp();
  ArticleText* article = currentArticle();
  if (reader == nullptr || article == nullptr) return 1;
  // Handed over before a Composition is made here, since mailReplyToArticle makes its own.
  if (reader->state().deletableGroup() != nullptr) return mailReplyToArticle(name);
  Composition composition(reader->settings());
  if (quoteDialog(reader->settings(), article, ArticleText::kFollowUp)) {
    if (postMessage(article->newsgroups(), article, kNewsMode)) composition.queued();
    // Unlike in the mail reply, cancelling the quote dialog leaves the article's status alone;
    // cancelling later, in the editor or the header, does not.
    markRead(article);
  }
  return 1;
}

// There is no quote dialog here: the article is written straight into the posting file, which the
// user then edits like any other message.
int forwardArticle(const std::string&) {
  TAVIK_TRACE("forwardArticle", "tavpost");
  ArticleText* article = currentArticle();
  if (readerApp() == nullptr || article == nullptr) return 0;
  Composition composition(readerApp()->settings());
  {
    // The inner block ends the file's use before postMessage starts the editor on the same path.
    CheckedFile post;
    if (!openUserText(post, currentPostFile(), "w+", "posting file", kWorkFile)) return 1;
    article->quote(*post, ArticleText::kForward, "", true);
    // Buffered text may fail to reach the disk only at the close, so its result decides whether
    // the file is fit to be edited and sent.
    if (!post->close()) {
      alert("Error writing posting file\n" + currentPostFile());
      return 1;
    }
  }
  if (postMessage("", article, kForwardMode)) composition.queued();
  markRead(article);
  return 1;
}

int editMailQueue(const std::string&) {
  if (ReaderApp* reader = readerApp()) openOutgoingMail(reader->settings());
  return 1;
}

int rereadAliases(const std::string&) {
  TAVIK_TRACE("rereadAliases", "tavmail");
  if (ReaderApp* reader = readerApp()) loadAliases(reader->settings());
  return 1;
}

}  // namespace tavik
