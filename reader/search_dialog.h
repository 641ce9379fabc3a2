#pragma once

namespace tavik {

// The "Enter search string" dialog: one lower-case field "Search for" of
// SearchPattern::kMaxPattern characters that edits the kept search string
// (so the last one is offered again), with "O.K." and "Esc=Cancel". On
// "O.K." the string is compiled into searchPattern() and the answer is 1;
// a cancel answers 0 and changes nothing. Needs the application.
int searchDialog();

}  // namespace tavik
