#pragma once

#include <cstdint>

namespace tavik {

class MenuBar;
class ReaderOptions;

// The eight menus in a bar whose key is F10: each binding's entry goes into
// the menu of its key's first word (built once, so every command is in one
// menu), the user programs after "ROT~13", plus the entries that are no
// bindings (the Search menu's own three, "~Swap out (no effect)" on
// swapOutCheck, "~Continue program", "~Memory dump" and the Help menu).
// Build it once per options object: the bindings hand out their entries
// only once.
MenuBar* buildMenuBar(ReaderOptions& options, int16_t* swapOutCheck);

}  // namespace tavik
