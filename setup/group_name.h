#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tavik {

// Empty when name can be a group of the active file, otherwise the message
// for the user: the name must be 1 to 60 characters without blanks, control
// characters or "/".
std::string checkGroupName(std::string_view name);

// A group file name for the group name: at most 8 lower-case letters and
// digits taken from the name in order (comp.lang.c gives "complang"), made
// unique against taken (lower-case names) by replacing its end with a
// number: "complan1", "complan2", ... "compla10". A name without letters or
// digits starts from "group".
std::string chooseGroupFileName(std::string_view name, const std::set<std::string>& taken);

}  // namespace tavik
