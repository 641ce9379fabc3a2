/*
 * Carries out the tavsetup actions: choosing and saving settings, making the directories and files
 * they name, adding and removing groups, and listing the settings. run checks new group names,
 * loads the settings and then performs the actions in order, ending at the first that returns
 * false. Created files and directories are recorded in journal_; fail undoes that record, and a
 * commit closes it once an action has succeeded. settings_ must exist before configure or a group
 * action runs, because they take their paths and items from it.
 */
#include "setup/setup.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "common/ini_item.h"
#include "common/visible_text.h"
#include "newsbase/active_file.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "setup/group_name.h"
#include "setup/installation.h"
#include "setup/setting_values.h"
#include "setup/system_identity.h"

namespace tavik {
namespace {

// Answers are short; a longer line is refused rather than cut.
constexpr std::size_t kAnswerLimit = 1024;
constexpr std::size_t kActiveLineLimit = 1023;

// Every file a group may have in the newsbase directory, the expirer's
// temporaries included.
const char* const kGroupExtensions[] = {"", ".cdx", ".idx", ".tdx", ".itx", ".tmp"};

// A key without an entry serves as its own description. The result then points into key, so the
// caller's string must outlive its use; chooseValues passes an element of the list askedKeys()
// refers to.
const char* describe(const std::string& key) {
  static const std::map<std::string, const char*> descriptions = {
      {"RootDir", "Root of the transport's directories"},
      {"BaseDir", "News base directory"},
      {"TempDir", "Directory for temporary files"},
      {"NewsDir", "Directory of incoming news batches"},
      {"MailDir", "Mailbox directory"},
      {"Folders", "Mail folder directory"},
      {"Home", "Your home directory"},
      {"MailQueue", "Outgoing mail queue directory"},
      {"HistDir", "Directory of the transport's history file"},
      {"UserID", "Your user name"},
      {"Name", "Your full name"},
      {"Organisation", "Your organisation"},
      {"Signature", "Signature file name"},
      {"Domain", "Internet domain"},
      {"NodeName", "Name of this host"},
      {"Editor", "Editor command"},
      {"Mailbox", "Your mailbox file (empty: in the mailbox directory)"},
      {"NntpServer", "NNTP server for tavlink (empty: NewsServer)"},
      {"NntpPort", "Its port (empty: 119, or 563 with nntps)"},
      {"NntpTls", "TLS: starttls, nntps or none"},
      {"NntpCaFile", "CA certificates to trust (empty: the system's)"},
      {"NntpAuthFile", "Credentials file in netrc form (empty: ~/.netrc)"},
      {"FetchFirst", "Articles a first fetch takes per group"},
      {"Sendmail", "Sendmail interface, run without a shell"},
      {"MailServer", "IMAP or POP3 server for tavlink (empty: no mail fetch)"},
      {"MailProtocol", "Its protocol: imap or pop3"},
      {"MailPort", "Its port (empty: 143/993 imap, 110/995 pop3)"},
      {"MailTls", "TLS: starttls, tls or none"},
      {"MailCaFile", "CA certificates to trust (empty: the system's)"},
      {"MailFolder", "IMAP folder to fetch"},
      {"MailKeep", "Keep mail on the server: yes or no"},
      {"MailAuthFile", "Mail credentials in netrc form (empty: NntpAuthFile)"},
  };
  auto found = descriptions.find(key);
  return found == descriptions.end() ? key.c_str() : found->second;
}

std::string lowerCase(std::string text) {
  // tolower is defined only for unsigned char values and EOF, so a byte above 127 has to be cast
  // before the call.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The text of TAVIK, else SNEWS, cut as a directory setting cuts it.
std::string homeFromEnvironment() {
  for (const char* name : {"TAVIK", "SNEWS"}) {
    std::optional<std::string> value = environmentVariable(name);
    if (!value) continue;
    std::string text = *value;
    // For a text of blanks find_first_not_of gives npos and erase empties the text, so a blank
    // TAVIK falls through to SNEWS. If no blank follows the path, the minimum keeps the whole
    // text. For example " /srv/news old" becomes "/srv/news", which directoryText returns as
    // "/srv/news/".
    text.erase(0, text.find_first_not_of(" \t\r\n"));
    text.resize(std::min(text.find_first_of(" \t\r\n"), text.size()));
    if (!text.empty()) return directoryText(text);
  }
  return "";
}

// The names of the active file's groups, read without touching the news base.
bool activeHoldsJunk(const std::string& path) {
  std::unique_ptr<File> file = File::open(path, "rb");
  // A file that cannot be opened counts as having no junk group, so makeInstallation prints its
  // warning for it too.
  if (!file) return false;
  std::string line;
  while (file->readLine(line, kActiveLineLimit)) {
    ActiveLine fields;
    if (parseActiveLine(line, &fields) && equalsNoCase(fields.name, "junk")) return true;
  }
  return false;
}

}  // namespace

// Reports the message, takes back what the journal holds and returns false, so that an action can
// end with return fail(...). Flushing stdout first keeps the message behind the progress lines
// already printed. settings_ is not used here, which lets run call this before the settings are
// loaded.
bool Setup::fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", visibleLines(message).c_str());
  journal_.undo();
  return false;
}

void Setup::noteTemporary(const std::string& path) {
  if (!FileSystem::current().exists(path)) journal_.createdFile(path);
}

// Joins the line from pieces of at most 1025 characters, the limit plus a line end. A last line
// without a line end still counts as an answer; only the end of the input with nothing read gives
// false.
bool Setup::readAnswer(std::string* answer) {
  std::fflush(stdout);
  answer->clear();
  char buffer[kAnswerLimit + 2];
  bool tooLong = false;
  for (;;) {
    if (!std::fgets(buffer, sizeof buffer, input_)) {
      if (answer->empty() && !tooLong) return false;
      break;
    }
    std::size_t length = std::strlen(buffer);
    bool complete = length > 0 && buffer[length - 1] == '\n';
    if (!tooLong) answer->append(buffer, length);
    // 1024 characters and a line feed make 1025 and pass; 1025 characters and a line feed make
    // 1026 and are refused. The loop then reads and drops the rest of the line, which would
    // otherwise be taken as the next answer.
    if (answer->size() > kAnswerLimit + 1) {
      tooLong = true;
      answer->clear();
    }
    if (complete) break;
  }
  while (!answer->empty() && (answer->back() == '\n' || answer->back() == '\r')) {
    answer->pop_back();
  }
  if (tooLong) {
    std::fflush(stdout);
    std::fprintf(stderr, "That answer is longer than %zu characters\n", kAnswerLimit);
    answer->clear();
    // The question is not printed again: the next input line is read as the answer to it.
    return readAnswer(answer);
  }
  return true;
}

// The new directory goes into the journal, so a setup that is cancelled or fails later removes it
// again.
bool Setup::makeHome() {
  std::string home = homeFromEnvironment();
  if (home.empty() || FileSystem::current().isDirectory(home)) return true;
  std::string error;
  bool created = false;
  if (!makeDirectories(home, journal_, &error, &created)) return fail(error);
  if (created) std::printf("Created directory %s\n", visibleText(home).c_str());
  return true;
}

// Fills chosen in two parts: first the settings of askedKeys(), then those given in the request
// that are not asked for. A given value is used without a question; otherwise the offered value is
// taken, or put to the user when asking. No item is set here, as makeInstallation does that once
// the directories exist.
bool Setup::chooseValues(const SetupRequest& request,
                         std::vector<std::pair<IniItem*, std::string>>* chosen) {
  std::map<std::string, std::string> given;
  for (const auto& [key, value] : request.settings) {
    IniItem* item = findIniItem(itemRegistry(), key);
    if (!item) return fail("Unknown setting " + key);
    std::string problem = checkSettingValue(*item, value);
    if (!problem.empty()) return fail(problem);
    // Stored under the item's own key, which the lookups below use. If a setting is given twice,
    // the later value wins.
    given[item->key()] = value;
  }

  std::map<std::string, std::string> iniTexts = readIniTexts(settings_->iniPath());
  SystemIdentity identity = readSystemIdentity();
  std::map<std::string, std::string> decided;
  // The order matters: offeredValue gets the values decided so far, so a RootDir chosen early
  // shapes the directories offered after it.
  for (const std::string& key : askedKeys()) {
    IniItem* item = findIniItem(itemRegistry(), key);
    if (!item) continue;
    std::string value;
    auto found = given.find(key);
    if (found != given.end()) {
      value = found->second;
    } else {
      // The system mailbox is offered to a person, never taken unasked.
      if (!request.ask && key == "Mailbox") continue;
      std::string offered = offeredValue(*item, *settings_, iniTexts, identity, decided);
      if (!request.ask) {
        // Without questions nobody can correct an unusable offer, such as an empty one for a
        // required setting, so it ends the setup and the message names the option that supplies
        // the value.
        std::string problem = checkSettingValue(*item, offered);
        if (!problem.empty()) {
          return fail(problem + "; give it with --set " + key + "=...");
        }
        value = offered;
      } else {
        for (;;) {
          std::printf("%s (%s) [%s]: ", describe(key), key.c_str(), visibleText(offered).c_str());
          std::string answer;
          if (!readAnswer(&answer)) {
            std::printf("\n");
            return fail("Setup cancelled: nothing was changed");
          }
          // An empty line takes the offer, which then has to pass the same checks as a typed
          // answer.
          value = answer.empty() ? offered : answer;
          // Checked now, so that a bad answer is asked again instead of
          // failing the whole setup after the last question.
          std::string problem = checkSettingValue(*item, value);
          if (problem.empty()) problem = prepareDirectory(*item, value);
          if (problem.empty()) break;
          std::fflush(stdout);
          std::fprintf(stderr, "%s\n", visibleText(problem).c_str());
        }
      }
    }
    decided[key] = value;
    chosen->emplace_back(item, value);
  }
  // Settings given that are not asked for (NewsServer, SnewsCompat ...).
  for (IniItem* item : itemRegistry()) {
    auto found = given.find(item->key());
    // The test against decided keeps a setting that the first loop has handled from entering
    // chosen twice.
    if (found != given.end() && !decided.count(item->key())) {
      chosen->emplace_back(item, found->second);
    }
  }
  return true;
}

// Tells items apart by address and not by key, so settings_ must be loaded and item must be the
// registry's own object, not a copy.
bool Setup::holdsPrivateFiles(const IniItem& item) const {
  return &item == &settings_->folders || &item == &settings_->mailQueue || &item == &settings_->tempDir;
}

std::string Setup::prepareDirectory(const IniItem& item, const std::string& value) {
  if (!dynamic_cast<const DirIniItem*>(&item)) return "";
  std::string dir = directoryText(value);
  std::string error;
  bool created = false;
  // Made now and taken back by the journal if the setup does not complete.
  if (!makeDirectories(dir, journal_, &error, &created, holdsPrivateFiles(item))) return error;
  // Kept for makeInstallation, which reports these directories after the last question instead of
  // between the prompts.
  if (created) madeWhileAsking_.push_back(dir);
  return "";
}

// The order is fixed: directories, then values, then the files in BaseDir. A directory item
// rejects a path that does not exist yet, and the files depend on both BaseDir and the final
// SnewsCompat.
bool Setup::makeInstallation(const std::vector<std::pair<IniItem*, std::string>>& chosen) {
  for (const std::string& dir : madeWhileAsking_) std::printf("Created directory %s\n", visibleText(dir).c_str());
  std::string error;
  std::string baseDir;
  // A directory that another setting also names (Folders is MailDir by
  // default) is private when any of them holds private files.
  std::set<std::string> privateDirs;
  for (const auto& [item, value] : chosen) {
    // directoryText gives equal directories one spelling. MailDir "/home/u/mail" and Folders
    // "/home/u/mail/" both become "/home/u/mail/", so the directory is requested as private for
    // MailDir as well.
    if (holdsPrivateFiles(*item)) privateDirs.insert(directoryText(value));
  }
  for (const auto& [item, value] : chosen) {
    if (!dynamic_cast<DirIniItem*>(item)) continue;
    std::string dir = directoryText(value);
    // The text ends in "/", so file names can be appended directly: "/srv/news/" leads to
    // "/srv/news/newsbase/" and "/srv/news/active".
    if (item == &settings_->baseDir) baseDir = dir;
    bool created = false;
    if (!makeDirectories(dir, journal_, &error, &created, privateDirs.count(dir) != 0)) return fail(error);
    if (created) std::printf("Created directory %s\n", visibleText(dir).c_str());
  }
  bool created = false;
  if (!makeDirectories(baseDir + "newsbase/", journal_, &error, &created)) return fail(error);
  if (created) std::printf("Created directory %snewsbase/\n", visibleText(baseDir).c_str());

  // Directories exist now, so every value can be taken.
  for (const auto& [item, value] : chosen) {
    if (!item->set(value)) return fail("Invalid value for " + item->key());
  }

  // Read after the values are set, so that a SnewsCompat given with --set already counts for the
  // active file made here.
  bool snewsCompat = settings_->snewsCompat.value() != 0;
  if (!makeActiveFile(baseDir, snewsCompat, journal_, &error, &created)) return fail(error);
  // An active file that was not created now is searched for junk. If the group is missing, that
  // gives a warning and does not stop the setup.
  if (created) {
    std::printf("Created %sactive with the group junk\n", visibleText(baseDir).c_str());
  } else if (!activeHoldsJunk(baseDir + "active")) {
    std::printf("Warning: %sactive has no group junk; add it with tavsetup --add-group junk\n",
                visibleText(baseDir).c_str());
  }
  std::string history = baseDir + "history.snw";
  if (!makeEmptyFile(history, journal_, &error, &created)) return fail(error);
  if (created) std::printf("Created %s\n", visibleText(history).c_str());
  return true;
}

bool Setup::saveSettings() {
  FileSystem& fs = FileSystem::current();
  std::string temporary = settings_->home.path("tavtemp.ini");
  // Must be found out before save() runs: a temporary file left by a failed save is removed, but
  // one that was there earlier stays.
  bool temporaryExisted = fs.exists(temporary);
  if (!settings_->save()) {
    int ignored = 0;
    if (!temporaryExisted) fs.remove(temporary, &ignored);
    return fail("Cannot write " + settings_->iniPath() + ": nothing was changed");
  }
  std::printf("Wrote %s\n", visibleText(settings_->iniPath()).c_str());
  return true;
}

// tavik.ini is written last, so a failure while choosing values or making files comes before it is
// touched. The commit waits for the save, so a failed save still takes back the new directories
// and files.
bool Setup::configure(const SetupRequest& request) {
  std::vector<std::pair<IniItem*, std::string>> chosen;
  if (!chooseValues(request, &chosen)) return false;
  if (!makeInstallation(chosen)) return false;
  if (!saveSettings()) return false;
  journal_.commit();
  configured_ = true;
  return true;
}

bool Setup::settingsComplete() {
  // Settings made in this run are complete even before they are read back.
  if (configured_) return true;
  // validate returns true when it has found something wrong, hence the negation.
  if (!settings_->validate(stdout)) return true;
  std::printf("Please run tavsetup\n");
  return false;
}

// Works in three stages: check the names and pick their files, make the files, then rewrite the
// active file. A clashing name thus stops the action before any group file is made, and the active
// file is not rewritten to list a group whose files could not be made.
bool Setup::addGroups(const std::vector<std::string>& names) {
  if (!settingsComplete()) return false;
  FileSystem& fs = FileSystem::current();
  std::string newsbaseDir = settings_->baseDir.path("newsbase/");
  std::string active = settings_->baseDir.path("active");
  if (!fs.isDirectory(newsbaseDir)) return fail("Cannot find the news base " + newsbaseDir);
  if (!fs.exists(active)) return fail("Cannot find " + active);

  // Reading the list leaves a copy in "active.tmp", which writeActive
  // removes; a run that fails before then removes it too.
  noteTemporary(settings_->baseDir.path("active.tmp"));
  BaseGroupList list(settings_->baseDir, [](const ActiveLine& fields, const std::string& dir) {
    return new BaseGroup(fields, dir);
  });

  std::set<std::string> taken;
  for (int i = 0; i < list.groups().count(); ++i) taken.insert(lowerCase(list.groups().at(i)->file()));
  std::vector<DirectoryEntry> entries;
  fs.listDirectory(newsbaseDir, "*", &entries);
  // Files in the directory count even if no group of the active file uses them. "CompA.cdx" is cut
  // at its first dot and lowered to "compa", so leftover files of an old group also reserve their
  // name.
  for (const DirectoryEntry& entry : entries) taken.insert(lowerCase(entry.name.substr(0, entry.name.find('.'))));

  std::vector<std::pair<std::string, std::string>> added;  // name, file
  for (const std::string& name : names) {
    if (BaseGroup* existing = list.find(name)) {
      // Names are told apart without case, as the group files are.
      if (existing->name() == name) return fail("Group " + visibleText(name) + " exists already");
      return fail("Group " + visibleText(name) + " exists already as " + visibleText(existing->name()));
    }
    // list does not hold the names of this command yet, so they are compared with each other here;
    // comp.new and Comp.New count as the same group.
    for (const auto& [other, file] : added) {
      if (equalsNoCase(other, name)) return fail("Group " + name + " is named twice");
    }
    std::string file = chooseGroupFileName(name, taken);
    // Reserved at once, so that the choice for the next name in this command takes it into
    // account.
    taken.insert(file);
    added.emplace_back(name, file);
  }

  bool snewsCompat = settings_->snewsCompat.value() != 0;
  std::string error;
  for (const auto& [name, file] : added) {
    if (!makeGroupFiles(newsbaseDir, file, snewsCompat, journal_, &error)) return fail(error);
    list.add(new BaseGroup(ActiveLine{name, file, 0, 0}, newsbaseDir));
  }
  // A failure here stops the program; the journal takes the new files back.
  noteTemporary(settings_->baseDir.path("active.new"));
  list.writeActive();
  // Comes after the write because the active file now names the new files, and an undo would
  // remove them.
  journal_.commit();
  for (const auto& [name, file] : added) {
    std::printf("Added group %s with group file %s%s\n", name.c_str(),
                visibleText(newsbaseDir).c_str(), file.c_str());
  }
  return true;
}

// Looks up all names before the first question, so an unknown one stops the action with no group
// removed. The active file is rewritten before group files are deleted: a run that breaks off in
// between leaves spare files, not a listed group without its files.
bool Setup::removeGroups(const std::vector<std::string>& names, bool yes) {
  if (!settingsComplete()) return false;
  FileSystem& fs = FileSystem::current();
  std::string active = settings_->baseDir.path("active");
  if (!fs.exists(active)) return fail("Cannot find " + active);
  for (const std::string& name : names) {
    if (equalsNoCase(name, "junk")) {
      return fail("The group junk cannot be removed: tavbatch files there what fits no other group");
    }
  }
  noteTemporary(settings_->baseDir.path("active.tmp"));
  BaseGroupList list(settings_->baseDir, [](const ActiveLine& fields, const std::string& dir) {
    return new BaseGroup(fields, dir);
  });
  std::vector<BaseGroup*> found;
  for (const std::string& name : names) {
    BaseGroup* group = list.find(name);
    if (!group) return fail("No group " + name + " in " + active);
    // find ignores case, so comp.a and Comp.A give the same pointer; the group is asked about and
    // removed once.
    if (std::find(found.begin(), found.end(), group) == found.end()) found.push_back(group);
  }

  std::vector<std::unique_ptr<BaseGroup>> removed;
  for (BaseGroup* group : found) {
    if (!yes) {
      std::printf("Remove group %s and its %d articles? (y/n) ", visibleText(group->name()).c_str(),
                  static_cast<int>(group->count()));
      std::string answer;
      // The end of the input counts as a no, as does any answer other than y or yes in upper or
      // lower case.
      bool confirmed = readAnswer(&answer) && (answer == "y" || answer == "Y" ||
                                               equalsNoCase(answer, "yes"));
      if (!confirmed) {
        std::printf("Kept group %s\n", visibleText(group->name()).c_str());
        continue;
      }
    }
    list.remove(group);
    // From here removed owns the group, which keeps its name and file paths available for the
    // deletion below.
    removed.emplace_back(group);
  }
  // Declining every group is not an error, but the undo is still needed for the temporary file
  // noted above.
  if (removed.empty()) {
    journal_.undo();
    return true;
  }
  noteTemporary(settings_->baseDir.path("active.new"));
  list.writeActive();
  journal_.commit();

  // The journal is closed, so the deletions cannot be undone. A file that cannot be removed is
  // reported, the remaining ones are still tried, and the action returns false at the end.
  bool ok = true;
  for (const auto& group : removed) {
    bool shared = false;
    for (int i = 0; i < list.groups().count(); ++i) {
      // A group still on the list may use the same file name; its files must then stay.
      shared = shared || list.groups().at(i)->file() == group->file();
    }
    for (const char* extension : kGroupExtensions) {
      std::string path = group->filePath(extension);
      if (shared || !fs.exists(path)) continue;
      int code = 0;
      if (!fs.remove(path, &code)) {
        std::fflush(stdout);
        std::fprintf(stderr, "Cannot remove %s: %s\n", visibleText(path).c_str(),
                     errorText(code).c_str());
        ok = false;
      }
    }
    std::printf("Removed group %s\n", visibleText(group->name()).c_str());
  }
  return ok;
}

bool Setup::show() {
  std::printf("Settings in %s\n", visibleText(settings_->iniPath()).c_str());
  for (IniItem* item : itemRegistry()) {
    const char* status = "ok";
    if (item->state() == IniItem::kRejected) {
      status = "invalid";
    } else if (item->state() == IniItem::kNotSet) {
      status = isRequiredKey(item->key()) ? "missing" : "default";
    }
    std::printf("%-8s %-14s = %s\n", status, item->key().c_str(),
                visibleText(item->valueText()).c_str());
  }
  // Checked after the list is printed, so the user sees all settings even when incomplete ones
  // lead to exit code 1.
  if (!settingsComplete()) return false;
  std::printf("The settings are complete\n");
  return true;
}

int Setup::run(const std::vector<std::string>& args) {
  SetupRequest request;
  std::string error;
  if (!parseSetupArguments(args, &request, &error)) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n%s", visibleText(error).c_str(), kSetupUsage);
    return 1;
  }
  // New group names are checked before anything is done, so that a bad one
  // stops a combined command at the start. A group to remove needs only to
  // be in the active file, whatever an older installation named it.
  for (const std::string& name : request.addGroups) {
    std::string problem = checkGroupName(name);
    if (!problem.empty()) {
      fail(problem);
      return 1;
    }
  }
  bool configuring = request.ask || request.set;
  if (configuring && !makeHome()) return 1;
  settings_ = std::make_unique<Settings>();
  // With saving at exit off, saveSettings is the one place in this class that writes tavik.ini, so
  // a run that only shows settings or changes groups does not rewrite it.
  settings_->setSaveAtExit(false);

  if (configuring && !configure(request)) return 1;
  // Starts the group actions with nothing left to undo, so a failure there does not take back the
  // settings made before it.
  journal_.commit();
  if (!request.addGroups.empty() && !addGroups(request.addGroups)) return 1;
  if (!request.removeGroups.empty() && !removeGroups(request.removeGroups, request.yes)) return 1;
  if (request.show && !show()) return 1;
  std::fflush(stdout);
  return 0;
}

}  // namespace tavik
