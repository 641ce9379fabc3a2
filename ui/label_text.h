#ifndef TAVIK_UI_LABEL_TEXT_H_
#define TAVIK_UI_LABEL_TEXT_H_

#include <string>

#include "ui/rectangle.h"

namespace tavik {

class Window;

// Labels mark their hot letter with "~" ("~Options", "e~Xit"). The shown
// label leaves the tilde out.
int labelWidth(const std::string& label);
// The upper-case character after the tilde, 0 when there is none.
int hotLetter(const std::string& label);
// Writes the label at (x, y) of the window: the hot letter in the colour
// index with bit 2 inverted, the rest in the colour index.
void drawLabel(Window* window, const std::string& label, int colourIndex, int x, int y);
// The same, writing only inside clip.
void drawLabel(Window* window, const std::string& label, int colourIndex, int x, int y,
               const Rectangle& clip);

}  // namespace tavik

#endif  // TAVIK_UI_LABEL_TEXT_H_
