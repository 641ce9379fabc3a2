#ifndef TAVIK_UI_STANDARD_DIALOGS_H_
#define TAVIK_UI_STANDARD_DIALOGS_H_

#include <string>

#include "ui/colour_set.h"

namespace tavik {

// Shows the text (lines separated by "\n") with an "O.K." button (Esc too)
// in a dialog of the given colours, and returns when it is closed.
void messageBox(const std::string& text, const ColorSet& colours);

// Asks a yes/no question; Enter answers yes (the yes button is the
// default) or, with noIsDefault, no; Esc answers no. True for yes.
bool ask(const std::string& text, const std::string& yes, const std::string& no,
         const ColorSet& colours, bool noIsDefault = false);

}  // namespace tavik

#endif  // TAVIK_UI_STANDARD_DIALOGS_H_
