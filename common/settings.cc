#include "common/settings.h"

#include <memory>

#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

// DOS read tavik.ini 127 characters at a time; a directory value may now be
// DirIniItem::kMaxPath long, and every line the save writes must load again.
// A longer line is one line all the same.
constexpr std::size_t kIniLineLimit = 511;
static_assert(kIniLineLimit > DirIniItem::kMaxPath + 64);

}  // namespace

Settings::Settings()
    : home("tavik", "", &privateItems_),
      rootDir("RootDir", ""),
      baseDir("BaseDir", "spool/news"),
      tempDir("TempDir", "./"),
      newsDir("NewsDir", "spool/articles/"),
      mailDir("MailDir", "spool/mail/"),
      folders("Folders", "spool/mail/"),
      homeDir("Home", ""),
      mailQueue("MailQueue", "spool/mqueue"),
      histDir("HistDir", "spool/news"),
      userId("UserID", 8, ""),
      name("Name", 64, ""),
      organisation("Organisation", 64, ""),
      signature("Signature", 12, ""),
      domain("Domain", 64, "localdomain"),
      nodeName("NodeName", 20, ""),
      newsServer("NewsServer", 64, "news"),
      serverName("ServerName", 64, "mail2news"),
      wordWrap("WordWrap", 0),
      maxArticleSize("MaxArticleSize", 32),
      editor("Editor", 64, ""),
      tabWidth("TabWidth", 8),
      swapOut("SwapOut", 0),
      snewsCompat("SnewsCompat", 1),
      quoteMark("QuoteMark", 64, "> "),
      mailExt("MailExt", 4, ".txt"),
      startOfHeader("StartOfHeader", 64, "From "),
      mailCC("MailCC", 64, ""),
      newsCC("NewsCC", 64, ""),
      mailBCC("MailBCC", 64, ""),
      newsBCC("NewsBCC", 64, ""),
      newsLog("NewsLog", 8, "newslog"),
      mailLog("MailLog", 8, "maillog"),
      unlabelledCharset("UnlabelledCharset", 32, "ISO-8859-1"),
      threadBy("ThreadBy", 10, "Subject"),
      mailbox("Mailbox", DirIniItem::kMaxPath, ""),
      nntpServer("NntpServer", 255, ""),
      nntpPort("NntpPort", 5, ""),
      nntpTls("NntpTls", 8, "starttls"),
      nntpCaFile("NntpCaFile", 255, ""),
      nntpAuthFile("NntpAuthFile", 255, ""),
      fetchFirst("FetchFirst", 500),
      sendmail("Sendmail", 255, "/usr/sbin/sendmail -oi"),
      mailServer("MailServer", 255, ""),
      mailProtocol("MailProtocol", 4, "imap"),
      mailPort("MailPort", 5, ""),
      mailTls("MailTls", 8, "starttls"),
      mailCaFile("MailCaFile", 255, ""),
      mailFolder("MailFolder", 255, "INBOX"),
      mailKeep("MailKeep", 3, "yes"),
      mailAuthFile("MailAuthFile", 255, "") {
  for (IniItem* item : {static_cast<IniItem*>(&userId), static_cast<IniItem*>(&domain),
                        static_cast<IniItem*>(&nodeName), static_cast<IniItem*>(&organisation),
                        static_cast<IniItem*>(&editor), static_cast<IniItem*>(&signature)}) {
    item->setRequired(true);
  }
  locateHome();
  load(iniPath());
}

Settings::~Settings() {
  if (loaded_ && saveAtExit_) save();
}

void Settings::locateHome() {
  if (home.readEnvironment() && home.state() == IniItem::kSet) return;
  IniItemList scratch;
  DirIniItem snews("snews", "", &scratch);
  if (snews.readEnvironment() && home.set(snews.value())) return;
  home.set(FileSystem::current().currentDirectory());
}

int loadIniFile(const std::string& path, IniItemList& list) {
  std::unique_ptr<File> file = File::open(path, "r");
  if (!file) return 0;
  int count = 0;
  std::string line;
  while (file->readLine(line, kIniLineLimit)) {
    std::string_view key;
    std::string_view value;
    if (!parseIniLine(line, &key, &value)) continue;
    if (IniItem* item = findIniItem(list, key)) {
      DirIniItem* dir = dynamic_cast<DirIniItem*>(item);
      // An empty value means not given: a required setting saved as "Key = "
      // must not pass the next check, and an empty directory would become
      // "/" after one run.
      if (value.empty() && (dir != nullptr || item->required())) continue;
      if (item->set(value)) {
        ++count;
      } else if (dir != nullptr && value != dir->defaultText()) {
        // The raw default is what earlier runs saved for a directory they
        // could not derive: not the user's, so derived again.
        dir->keepRejected(value);
      }
    }
  }
  return count;
}

bool Settings::load(const std::string& path) {
  StringIniItem organization("organization", 64, "(none)");
  if (loadIniFile(path, itemRegistry()) == 0) return false;
  deriveDefaults(organization);
  loaded_ = 1;
  return true;
}

void Settings::deriveDefaults(const StringIniItem& organization) {
  // A directory the user named that does not exist is reported, not
  // replaced by a default.
  auto unset = [](const IniItem& item) {
    const DirIniItem* dir = dynamic_cast<const DirIniItem*>(&item);
    return item.state() != IniItem::kSet && !(dir && dir->hasRejectedValue());
  };
  auto derive = [](DirIniItem& item, bool from, const std::string& value) {
    if (!from || !item.set(value)) item.markNotDerived();
  };
  if (unset(baseDir)) baseDir.set(home.value());
  // Nothing is derived from a directory that was rejected: "/" would be
  // taken for the root and saved.
  auto good = [](const IniItem& item) { return item.state() == IniItem::kSet; };
  if (unset(rootDir)) {
    std::string root = baseDir.value();
    std::size_t spool = root.find("spool/news");
    if (spool != std::string::npos) root.resize(spool);
    derive(rootDir, good(baseDir), root);
  }
  for (DirIniItem* item : {&newsDir, &mailDir, &mailQueue, &histDir}) {
    if (unset(*item)) derive(*item, good(rootDir), rootDir.value() + item->value());
  }
  if (unset(folders)) derive(folders, good(mailDir), mailDir.value());
  if (unset(organisation)) organisation.set(organization.value());
  if (maxArticleSize.value() < 1) maxArticleSize.set("1");
  if (maxArticleSize.value() > 63) maxArticleSize.set("63");
}

std::string Settings::mailboxPath() const {
  if (!mailbox.value().empty()) return mailbox.value();
  return mailDir.path(userId.value(), mailExt.value());
}

bool Settings::validate(std::FILE* out) const {
  if (!loaded_) {
    std::fputs("Cannot find tavik.ini\n", out);
    return true;
  }
  bool failed = false;
  const DirIniItem* directories[] = {&rootDir, &baseDir,  &tempDir,   &newsDir, &mailDir,
                                     &folders, &homeDir, &mailQueue, &histDir};
  for (const DirIniItem* dir : directories) {
    if (!dir->hasRejectedValue()) continue;
    std::fprintf(out, "Invalid value for %s in tavik.ini\n%s: %s\n", dir->key().c_str(),
                 dir->rejectedText().c_str(), dir->rejectedReason().c_str());
    failed = true;
  }
  const StringIniItem* required[] = {&signature, &editor, &organisation, &nodeName, &domain, &userId};
  for (const StringIniItem* item : required) {
    if (item->state() == IniItem::kRejected) {
      std::fprintf(out, "Invalid value for %s in tavik.ini\n", item->key().c_str());
      failed = true;
    } else if (item->state() == IniItem::kNotSet || item->value().empty()) {
      std::fprintf(out, "Cannot find %s in tavik.ini\n", item->key().c_str());
      failed = true;
    }
  }
  return failed;
}

bool saveIniFile(IniItemList& list, const std::string& path, const std::string& temporaryPath) {
  // Written as the system's text (LF); read in text mode, which takes the
  // CR LF of a file written elsewhere as well.
  std::unique_ptr<File> out = File::open(temporaryPath, "wb");
  if (!out) return false;
  for (IniItem* item : list) item->setState(IniItem::kNotSet);
  if (std::unique_ptr<File> in = File::open(path, "r")) {
    std::string piece;
    bool complete = true;
    bool lineEnded = true;
    while (in->readLinePiece(piece, kIniLineLimit, &complete)) {
      std::string_view key;
      std::string_view value;
      IniItem* item = parseIniLine(piece, &key, &value) ? findIniItem(list, key) : nullptr;
      if (item) {
        item->write(*out);
      } else {
        out->write(piece);
      }
      lineEnded = item || (!piece.empty() && piece.back() == '\n');
      // The rest of an over-long line: kept with a copied line, dropped with
      // a replaced one.
      while (!complete && in->readLinePiece(piece, kIniLineLimit, &complete)) {
        if (item) continue;
        out->write(piece);
        lineEnded = !piece.empty() && piece.back() == '\n';
      }
    }
    // A read error would drop the rest of the user's file.
    if (in->error()) return false;
    // Items appended after a last line without its line end would join it.
    if (!lineEnded) out->write("\n");
  }
  for (IniItem* item : list) {
    if (item->state() == IniItem::kNotSet) item->write(*out);
  }
  if (!out->sync() || out->error()) return false;
  if (!out->close()) return false;
  int error = 0;
  return FileSystem::current().rename(temporaryPath, path, &error);
}

bool Settings::save() {
  return saveIniFile(itemRegistry(), iniPath(), home.path("tavtemp.ini"));
}

}  // namespace tavik
