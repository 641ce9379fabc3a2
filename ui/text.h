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
  // A text of `length` characters (at least 1): the start of `text`, padded
  // with blanks.
  Text(const std::string& text, int length, std::string name);
  // The new text, cut to the stored length; repaints.
  void setText(const std::string& text);
  const std::string& text() const { return text_; }

  int minWidth() override { return static_cast<int>(text_.size()); }
  std::string describe(const char* label = nullptr) override;
  std::string nameText() const override;
  void draw(const Rectangle& r) override;

 protected:
  std::string text_;
};

// Lines separated by "\n": as wide as the longest, as high as their number
// (both at most 127).
class MultiLineText : public VObject {
 public:
  explicit MultiLineText(const std::string& text, std::string name = "Text");
  // A positive count limits the characters looked at.
  MultiLineText(const std::string& text, int count, std::string name);
  void setText(const std::string& text);

  int minWidth() override { return width_; }
  int minHeight() override { return static_cast<int>(lines_.size()); }
  void draw(const Rectangle& r) override;

 private:
  std::vector<std::string> lines_;
  int width_ = 1;
};

// Shows its own name (a prompt in an edit cluster): width the name's
// length, one row.
class Label : public VObject {
 public:
  explicit Label(std::string name);
  int minWidth() override { return static_cast<int>(name().size()); }
  void draw(const Rectangle& r) override;
};

}  // namespace tavik

#endif  // TAVIK_UI_TEXT_H_
