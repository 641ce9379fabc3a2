#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tavik {

// Empty when name is a news group name tavsetup can add, otherwise the
// message for the user: 1 to 60 bytes, none of them a blank, a control
// character or a wildmat character (* ? [ ] \ ! ,). Capital letters and
// 8-bit bytes are taken, as servers carry such groups.
std::string checkGroupName(std::string_view name);

// A group file name for the group name: at most 8 lower-case letters and
// digits taken from the name in order (comp.lang.c gives "complang"), made
// unique against taken (lower-case names) by replacing its end with a
// number: "complan1", "complan2", ... "compla10". A name without letters or
// digits starts from "group".
std::string chooseGroupFileName(std::string_view name, const std::set<std::string>& taken);

}  // namespace tavik
