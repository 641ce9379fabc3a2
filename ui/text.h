#ifndef TAVIK_UI_TEXT_H_
#define TAVIK_UI_TEXT_H_

#include <string>
#include <vector>

#include "ui/vobject.h"

namespace tavik {

// A one-line text of fixed length (never active), drawn in its colour index.
class Text : public VObject {
 public:
  explicit Text(const std::string& text, std::string name = "Text");
  // The new text, cut to the stored length; repaints.
  void setText(const std::string& text);
  const std::string& text() const { return text_; }

  int minWidth() override { return static_cast<int>(text_.size()); }
  void draw(const Rectangle& r) override;

 protected:
  std::string text_;
};

// Lines separated by "\n": as wide as the longest, as high as their number
// (both at most 127).
class MultiLineText : public VObject {
 public:
  explicit MultiLineText(const std::string& text, std::string name = "Text");
  void setText(const std::string& text);

  int minWidth() override { return width_; }
  int minHeight() override { return static_cast<int>(lines_.size()); }
  void draw(const Rectangle& r) override;

 private:
  std::vector<std::string> lines_;
  int width_ = 1;
};

}  // namespace tavik

#endif  // TAVIK_UI_TEXT_H_
