/*
 * Turns the argument list into a SetupRequest in two passes: the first sorts each argument under
 * the option before it, the second finds group options left without a name and decides whether to
 * ask.
 */
#include "setup/setup_command_line.h"

namespace tavik {

const char* const kSetupUsage =
    "Usage: tavsetup                          ask for each setting\n"
    "       tavsetup --set [Key=Value ...]    set without asking\n"
    "       tavsetup --show                   list the settings\n"
    "       tavsetup --add-group NAME ...     add news groups\n"
    "       tavsetup --remove-group NAME ... [--yes]\n";

bool parseSetupArguments(const std::vector<std::string>& args, SetupRequest* request,
                         std::string* error) {
  // The list that plain arguments currently go to. --show and --yes close it, so in
  // "--remove-group a --yes b" the b is refused.
  enum class List { kNone, kSet, kAdd, kRemove } list = List::kNone;
  for (const std::string& arg : args) {
    if (arg.rfind("--", 0) == 0) {
      if (arg == "--set") {
        request->set = true;
        list = List::kSet;
      } else if (arg == "--add-group") {
        list = List::kAdd;
      } else if (arg == "--remove-group") {
        list = List::kRemove;
      } else if (arg == "--show") {
        request->show = true;
        list = List::kNone;
      } else if (arg == "--yes") {
        request->yes = true;
        list = List::kNone;
      } else {
        *error = "Unknown option " + arg;
        return false;
      }
      continue;
    }
    switch (list) {
      case List::kNone:
        *error = "Unexpected argument " + arg;
        return false;
      case List::kSet: {
        // Split at the first "=": "Editor=a=b" gives the value "a=b", "Name=" an empty value, and
        // "=x" is refused.
        std::size_t equals = arg.find('=');
        if (equals == std::string::npos || equals == 0) {
          *error = "Expected Key=Value after --set, not " + arg;
          return false;
        }
        request->settings.emplace_back(arg.substr(0, equals), arg.substr(equals + 1));
        break;
      }
      case List::kAdd:
        request->addGroups.push_back(arg);
        break;
      case List::kRemove:
        request->removeGroups.push_back(arg);
        break;
    }
  }
  // An empty list alone cannot tell a missing option from one without names. Plain arguments never
  // start with "--", so a match here is the option itself.
  bool addGiven = false;
  bool removeGiven = false;
  for (const std::string& arg : args) {
    addGiven = addGiven || arg == "--add-group";
    removeGiven = removeGiven || arg == "--remove-group";
  }
  if (addGiven && request->addGroups.empty()) {
    *error = "--add-group needs a group name";
    return false;
  }
  if (removeGiven && request->removeGroups.empty()) {
    *error = "--remove-group needs a group name";
    return false;
  }
  // --yes is no action: given alone, it still leads to the questions.
  request->ask = !request->set && !request->show && !addGiven && !removeGiven;
  return true;
}

}  // namespace tavik
