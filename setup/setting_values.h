#pragma once

#include <map>
#include <string>
#include <string_view>

#include "common/ini_item.h"
#include "setup/system_identity.h"

namespace tavik {

class Settings;

// Checks a value a user gives tavsetup for item before anything is written:
// no control characters (a line end would start a new line in tavik.ini),
// no longer than the item keeps (where loading would cut it silently), a
// whole 16-bit number for a number, and for a directory a non-empty path of
// at most DirIniItem::kMaxPath characters without blanks (loading stops a
// directory at its first blank); a required setting must not be empty,
// UserID must be a user name, Domain and NodeName host names. Empty when
// the value is acceptable, otherwise the message for the user.
std::string checkSettingValue(const IniItem& item, std::string_view text);

// A directory value as the items keep it: "/" separators, ending in "/".
std::string directoryText(std::string_view text);

// The settings tavsetup asks for, in the order it asks: the directories in
// table order, then the required settings and Name.
const std::vector<std::string>& askedKeys();
bool isRequiredKey(std::string_view key);

// The texts tavik.ini holds, by key, whether or not the settings took them
// (a directory that does not exist yet is rejected but still the user's
// choice). Keys are those of the item registry.
std::map<std::string, std::string> readIniTexts(const std::string& path);

// The value tavsetup offers for item: the text tavik.ini holds for it, else
// its value when it is set (derived), else a default from the system. Directory
// defaults follow RootDir (and Folders follows MailDir) as chosen so far.
std::string offeredValue(const IniItem& item, const Settings& settings,
                         const std::map<std::string, std::string>& iniTexts,
                         const SystemIdentity& identity,
                         const std::map<std::string, std::string>& chosen);

}  // namespace tavik
