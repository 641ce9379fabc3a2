#pragma once

namespace tavik {

class FieldLink;

// Runs a modal dialog titled `title` holding one field with its prompt and
// the buttons "O.K." (validating: the field is checked and stored) and
// "Esc=Cancel"; true for O.K. The dialog owns the field.
bool runFieldDialog(FieldLink* field, const char* title);

}  // namespace tavik
