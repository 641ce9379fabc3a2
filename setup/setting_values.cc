/*
 * Supplies the rules and suggestions behind the setup questions. For each key, offeredValue
 * proposes a text, taken from the ini file as read by readIniTexts, from the item itself, or from
 * earlier answers and the system's identity. checkSettingValue then judges a text by the type of
 * its item and by its key, and returns an empty string for acceptance or a message for the user.
 * The suggestions build on answers already given, so the order in which the keys are asked
 * matters.
 */
#include "setup/setting_values.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/settings.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

bool isControl(char c) {
  // Without the cast a byte such as 0xE9 would be -23 where char is signed, and 8-bit letters
  // would pass for control characters.
  unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

std::string chosenOr(const std::map<std::string, std::string>& chosen, const std::string& key,
                     const std::string& fallback) {
  // An answer that is present but empty is returned as it is; the fallback is for keys with no
  // answer yet.
  auto found = chosen.find(key);
  return found == chosen.end() ? fallback : found->second;
}

// Letters, digits and "-" in labels of at most 63 characters separated by
// single dots; a label neither begins nor ends with "-".
bool isHostName(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = text.find('.', start);
    // Without a further dot the length is npos, which takes the rest of the text as the last
    // label.
    std::string_view label = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return false;
    }
    for (char c : label) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    // After a final dot, start equals the size and the next label is empty, so "example.org." is
    // refused, as is "a..b".
    start = dot + 1;
  }
}

// A user name goes into file names (the read list) and mail addresses.
bool isUserName(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.front() == '-') return false;
  // Spelled out as ASCII ranges so that the locale cannot let other letters in.
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '_' || c == '-';
  });
}

std::string cut(std::string text, std::size_t length) {
  if (text.size() > length) text.resize(length);
  return text;
}

}  // namespace

// The first rule broken decides the message. Item types without a branch of their own are accepted
// once they are free of control characters.
std::string checkSettingValue(const IniItem& item, std::string_view text) {
  const std::string& key = item.key();
  if (std::any_of(text.begin(), text.end(), isControl)) {
    return "Value for " + key + " contains control characters";
  }
  if (dynamic_cast<const DirIniItem*>(&item)) {
    if (text.empty()) return "Directory for " + key + " is empty";
    if (text.find_first_of(" \t") != std::string_view::npos) {
      return "Directory for " + key + " contains blanks";
    }
    if (text.size() > DirIniItem::kMaxPath) {
      return "Directory for " + key + " is longer than " + std::to_string(DirIniItem::kMaxPath) +
             " characters";
    }
    return "";
  }
  if (auto* string = dynamic_cast<const StringIniItem*>(&item)) {
    if (text.size() > string->maxLength()) {
      return "Value for " + key + " is longer than " + std::to_string(string->maxLength()) +
             " characters";
    }
    // Tested before the key's own rules, so that an empty UserID is reported as missing and not as
    // malformed. Other keys may stay empty here, unless a later rule refuses it.
    if (text.empty() && isRequiredKey(key)) return "A value for " + key + " is needed";
    if (key == "UserID" && !isUserName(text)) {
      return "Value for UserID is not a user name: letters, digits, \".\", \"_\" and \"-\", "
             "not beginning with \".\" or \"-\"";
    }
    // The mail fetch's choices, refused here rather than at tavlink's run.
    static const std::pair<const char*, std::vector<std::string_view>> kChoices[] = {
        {"MailProtocol", {"imap", "pop3"}},
        {"MailTls", {"starttls", "tls", "none"}},
        {"MailKeep", {"yes", "no"}},
    };
    for (const auto& [choiceKey, values] : kChoices) {
      if (key != choiceKey) continue;
      // The value is compared without regard to case, so "IMAP" passes; an empty text matches no
      // choice and is refused.
      if (std::none_of(values.begin(), values.end(),
                       [&](std::string_view value) { return equalsNoCase(text, value); })) {
        std::string list;
        for (std::string_view value : values) list += (list.empty() ? "" : ", ") + std::string(value);
        return "Value for " + key + " is not one of " + list;
      }
    }
    // An empty port is accepted. Five digits at most keep strtol far from overflow: "99999"
    // converts and then fails the upper limit, and "0" fails the lower one.
    if (key == "MailPort" && !text.empty() &&
        (text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos ||
         std::strtol(std::string(text).c_str(), nullptr, 10) < 1 ||
         std::strtol(std::string(text).c_str(), nullptr, 10) > 65535)) {
      return "Value for MailPort is not a port number from 1 to 65535";
    }
    if ((key == "Domain" || key == "NodeName") && !isHostName(text)) {
      return "Value for " + key +
             " is not a host or domain name: letters, digits and \"-\" in parts separated by "
             "single dots";
    }
    return "";
  }
  if (dynamic_cast<const intIniItem*>(&item)) {
    // strtol needs a terminated string, which a view does not promise. Text beyond 32 characters
    // is refused by the size comparison below, not judged by its first part.
    std::string copy(text.substr(0, 32));
    char* end = nullptr;
    errno = 0;
    long number = copy.empty() ? 0 : std::strtol(copy.c_str(), &end, 10);
    // The empty test must come first, because end is still null then. "12a" fails as end stops at
    // the "a", and "40000" fails the range.
    if (copy.empty() || text.size() > copy.size() || *end != '\0' || errno != 0 ||
        number < INT16_MIN || number > INT16_MAX) {
      return "Value for " + key + " is not a number from -32768 to 32767";
    }
  }
  return "";
}

// Gives the form the path building here relies on: "spool\news" becomes "spool/news/". An empty
// text becomes "/", the root, so callers should not pass one by mistake.
std::string directoryText(std::string_view text) {
  std::string dir(text);
  std::replace(dir.begin(), dir.end(), '\\', '/');
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

const std::vector<std::string>& askedKeys() {
  // RootDir comes before the directories derived from it, MailDir before Folders, and UserID
  // before Mailbox. Asked in another order, offeredValue would fall back to its defaults instead
  // of the user's answers.
  static const std::vector<std::string> keys = {
      "RootDir", "BaseDir",      "TempDir",   "NewsDir", "MailDir",  "Folders",
      "Home",    "MailQueue",    "HistDir",   "UserID",  "Name",     "Organisation",
      "Signature", "Domain",     "NodeName",  "Editor",  "Mailbox",  "NntpServer",
      "NntpPort",  "NntpTls",    "NntpCaFile", "NntpAuthFile", "FetchFirst", "Sendmail",
      "MailServer", "MailProtocol", "MailPort", "MailTls", "MailCaFile", "MailFolder", "MailKeep",
      "MailAuthFile"};
  return keys;
}

bool isRequiredKey(std::string_view key) {
  for (const char* required : {"UserID", "Organisation", "Signature", "Domain", "NodeName", "Editor"}) {
    // Compared without regard to case, unlike the key tests in checkSettingValue.
    if (equalsNoCase(key, required)) return true;
  }
  return false;
}

std::map<std::string, std::string> readIniTexts(const std::string& path) {
  // Plain text items under the registry's keys read the file exactly as the
  // settings do, but keep what they read whatever it names.
  IniItemList shadows;
  std::vector<std::unique_ptr<StringIniItem>> owned;
  for (IniItem* item : itemRegistry()) {
    // The shadow items join their own list and not the registry, so reading a file here leaves the
    // real settings untouched. The vector keeps them alive while the list is in use.
    owned.push_back(std::make_unique<StringIniItem>(item->key(), 1024, "", &shadows));
  }
  loadIniFile(path, shadows);
  std::map<std::string, std::string> texts;
  for (const auto& shadow : owned) {
    // Keys the file does not set get no entry, which is how offeredValue knows to look further.
    if (shadow->state() == IniItem::kSet) texts[shadow->key()] = shadow->value();
  }
  return texts;
}

std::string offeredValue(const IniItem& item, const Settings& settings,
                         const std::map<std::string, std::string>& iniTexts,
                         const SystemIdentity& identity,
                         const std::map<std::string, std::string>& chosen) {
  // The file's text before the item's value: a directory that does not
  // exist yet was refused and replaced by a derived one, yet it is what the
  // user chose.
  auto inFile = iniTexts.find(item.key());
  // Returned even when empty: a key the file sets to nothing is offered as nothing, not as a
  // derived value.
  if (inFile != iniTexts.end()) return inFile->second;
  if (item.state() == IniItem::kSet) return item.valueText();

  const std::string& key = item.key();
  // With "/home/joe/news" chosen as RootDir, root is "/home/joe/news/" and NewsDir is offered as
  // "/home/joe/news/spool/articles/".
  std::string root = directoryText(chosenOr(chosen, "RootDir", settings.home.value()));
  // Cuts a suggestion to the item's maximum, so that a long system name is not offered only to be
  // refused by checkSettingValue for its length.
  auto limit = [&item](std::string text) {
    auto* string = dynamic_cast<const StringIniItem*>(&item);
    return string ? cut(std::move(text), string->maxLength()) : text;
  };
  if (key == "RootDir") return settings.home.value();
  if (key == "BaseDir" || key == "HistDir") return root + "spool/news/";
  if (key == "TempDir") return root;
  if (key == "NewsDir") return root + "spool/articles/";
  if (key == "MailDir") return root + "spool/mail/";
  if (key == "MailQueue") return root + "spool/mqueue/";
  // Follows the MailDir answer, so that moving the mail moves the folders with it.
  if (key == "Folders") return directoryText(chosenOr(chosen, "MailDir", root + "spool/mail/"));
  if (key == "Home") return identity.homeDir.empty() ? settings.home.value() : identity.homeDir;
  // Where the system knows no name, this and the similar tests below fall through to the item's
  // own value at the end.
  if (key == "UserID" && !identity.loginName.empty()) return limit(identity.loginName);
  if (key == "Name" && !identity.fullName.empty()) return limit(identity.fullName);
  if (key == "Organisation") return "(none)";
  if (key == "Signature") return ".signature";
  if (key == "Domain" && !identity.domainName.empty()) return limit(identity.domainName);
  if (key == "NodeName" && !identity.hostName.empty()) return limit(identity.hostName);
  if (key == "Editor") return limit(identity.editor.empty() ? "vi" : identity.editor);
  if (key == "Mailbox") {
    // The system's own mailbox of the user, where delivery puts the mail.
    const std::string user = chosenOr(chosen, "UserID", identity.loginName);
    for (const char* spool : {"/var/mail/", "/var/spool/mail/"}) {
      if (!user.empty() && FileSystem::current().exists(spool + user)) return spool + user;
    }
    return "";
  }
  return item.valueText();
}

}  // namespace tavik
