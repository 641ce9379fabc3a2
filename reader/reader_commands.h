#pragma once

#include <string>

namespace tavik {

// The actions behind the bindings, menus and tool buttons. Each receives the
// name of what invoked it (menu entry, button) and returns 1; each works on
// the running reader (readerApp()) and does nothing when the level it needs
// (article window, thread list) is not open.

// Article.
int nextUnread(const std::string&);
int nextArticle(const std::string&);
int previousArticle(const std::string&);
int firstArticle(const std::string&);
int lastArticle(const std::string&);
int readArticle(const std::string&);
int unreadArticle(const std::string&);
int deleteArticle(const std::string&);
int undeleteArticle(const std::string&);
int saveArticle(const std::string&);
int folderArticle(const std::string&);
int searchArticle(const std::string&);
int ROT13Article(const std::string&);
// Thread.
int nextThread(const std::string&);
int previousThread(const std::string&);
int firstThread(const std::string&);
int lastThread(const std::string&);
int readThread(const std::string&);
int unreadThread(const std::string&);
int deleteThread(const std::string&);
int undeleteThread(const std::string&);
int killThread(const std::string&);
int reviveThread(const std::string&);
int saveThread(const std::string&);
int folderThread(const std::string&);
int searchThread(const std::string&);
// Group.
int nextGroup(const std::string&);
int previousGroup(const std::string&);
int firstGroup(const std::string&);
int lastGroup(const std::string&);
int readGroup(const std::string&);
int unreadGroup(const std::string&);
int searchGroup(const std::string&);
int continueSearch(const std::string&);
// Writing.
int mailReplyToArticle(const std::string&);
int commentToArticle(const std::string&);
int sendArticle(const std::string&);
int editMailQueue(const std::string&);
int forwardArticle(const std::string&);
// Options and exits.
int configureWordwrap(const std::string&);
int rereadAliases(const std::string&);
int toggleSwapOut(const std::string&);
int exitProg(const std::string&);
int shellEscape(const std::string&);
int exitNoSave(const std::string&);
int exitQuick(const std::string&);
int continueProgram(const std::string&);
int memoryDump(const std::string&);
int helpAbout(const std::string&);
// Shows the help topic named by the invoking entry's label (the index
// when there is none); nothing without a help file.
int helpTopic(const std::string& label);

}  // namespace tavik
