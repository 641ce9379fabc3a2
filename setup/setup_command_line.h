#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tavik {

// What a tavsetup command line asks for:
//   tavsetup                              ask for the settings
//   tavsetup --set [Key=Value ...]        set them without asking
//   tavsetup --show                       list every setting
//   tavsetup --add-group NAME ...         add groups
//   tavsetup --remove-group NAME ... [--yes]
// A list option takes every following argument up to the next "--" option.
// The actions may be combined; they run in the order set, add, remove, show.
struct SetupRequest {
  bool ask = false;  // no action named: ask in the terminal
  bool set = false;
  bool show = false;
  bool yes = false;
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<std::string> addGroups;
  std::vector<std::string> removeGroups;
};

// False with *error set for an unknown option, a "--set" argument without
// "=", or a group option without a name.
bool parseSetupArguments(const std::vector<std::string>& args, SetupRequest* request,
                         std::string* error);

extern const char* const kSetupUsage;

}  // namespace tavik
