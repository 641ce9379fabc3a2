#pragma once

#include <cstdio>
#include <string>

#include "common/ini_item.h"

namespace tavik {

// The settings of tavik.ini, shared by every program. Building the object
// finds the home directory (TAVIK, else SNEWS, else the current directory)
// and loads tavik.ini from it; destroying a loaded object writes every
// registered item back, keeping comments and lines that name no setting.
// Only one Settings object may exist at a time: its items live in the
// process-wide item registry.
class Settings {
 public:
  Settings();
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // Prints the reason for every missing or rejected required setting to out;
  // true when the program cannot go on ("Please run tavsetup").
  bool validate(std::FILE* out = stdout) const;

  // Writes the registry into tavik.ini through tavtemp.ini. False when the
  // old file was left as it was.
  bool save();

  // A program that writes tavik.ini itself (tavsetup) turns off the save
  // done on destruction, so that a run that fails leaves the file alone.
  void setSaveAtExit(bool save) { saveAtExit_ = save; }

  std::string iniPath() const { return home.path("tavik.ini"); }
  bool loaded() const { return loaded_ != 0; }

 private:
  int16_t loaded_ = 0;
  bool saveAtExit_ = true;
  IniItemList privateItems_;

 public:
  DirIniItem home;

  // Registry order is the order of this table.
  DirIniItem rootDir;
  DirIniItem baseDir;
  DirIniItem tempDir;
  DirIniItem newsDir;
  DirIniItem mailDir;
  DirIniItem folders;
  DirIniItem homeDir;
  DirIniItem mailQueue;
  DirIniItem histDir;
  StringIniItem userId;
  StringIniItem name;
  StringIniItem organisation;
  StringIniItem signature;
  StringIniItem domain;
  StringIniItem nodeName;
  StringIniItem newsServer;
  StringIniItem serverName;
  intIniItem wordWrap;
  intIniItem maxArticleSize;
  StringIniItem editor;
  intIniItem tabWidth;
  intIniItem swapOut;
  intIniItem snewsCompat;
  StringIniItem quoteMark;
  StringIniItem mailExt;
  StringIniItem startOfHeader;
  StringIniItem mailCC;
  StringIniItem newsCC;
  StringIniItem mailBCC;
  StringIniItem newsBCC;
  StringIniItem newsLog;
  StringIniItem mailLog;
  // Charset of text that names none and is not UTF-8.
  StringIniItem unlabelledCharset;
  // "Subject" (threads by subject fingerprint) or "References".
  StringIniItem threadBy;
  // The user's mailbox file; empty means MailDir + UserID + MailExt.
  StringIniItem mailbox;

  // The mailbox file in force (the Mailbox setting or its default).
  std::string mailboxPath() const;
  // tavlink's: the NNTP server and the sendmail interface.
  StringIniItem nntpServer;
  StringIniItem nntpPort;
  StringIniItem nntpTls;
  StringIniItem nntpCaFile;
  StringIniItem nntpAuthFile;
  intIniItem fetchFirst;
  StringIniItem sendmail;
  // tavlink's mail fetch: the IMAP or POP3 server (empty: none), how to
  // reach it, the folder, whether mail stays on it, and the credentials.
  StringIniItem mailServer;
  StringIniItem mailProtocol;
  StringIniItem mailPort;
  StringIniItem mailTls;
  StringIniItem mailCaFile;
  StringIniItem mailFolder;
  StringIniItem mailKeep;
  StringIniItem mailAuthFile;

 private:
  void locateHome();
  bool load(const std::string& path);
  void deriveDefaults(const StringIniItem& organization);
};

// Loads path into the items of list; the number of successful sets.
int loadIniFile(const std::string& path, IniItemList& list);
// Rewrites path through temporaryPath with every item of list written once in
// place of its line (or appended). False when path was left as it was.
bool saveIniFile(IniItemList& list, const std::string& path, const std::string& temporaryPath);

}  // namespace tavik
