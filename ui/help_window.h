#ifndef TAVIK_UI_HELP_WINDOW_H_
#define TAVIK_UI_HELP_WINDOW_H_

#include <string>
#include <vector>

#include "common/collection.h"
#include "ui/button.h"
#include "ui/framed_window.h"
#include "ui/group.h"
#include "ui/list.h"

namespace tavik {

class HelpFile;
struct HelpTopic;

// A link of a help page: one row of `width` cells over the text it covers,
// a tab stop; pressing it closes the help window and opens its topic.
class HelpKey : public Button {
 public:
  HelpKey(const std::string& label, int width, int topic);
  int action() override;
  void draw(const Rectangle& r) override;
  // F1 on a link is the window's key, not a topic of the link's text.
  int help() override { return 0; }
  int topic;
};

// The "Help" page: the topic's lines and its links as children.
class HelpPage : public Group {
 public:
  explicit HelpPage(const HelpTopic& topic);
  int minWidth() override { return width_; }
  int maxWidth() override { return width_; }
  int minHeight() override { return height_; }
  int maxHeight() override { return height_; }
  void draw(const Rectangle& r) override;
  int help() override { return 0; }

 private:
  std::vector<std::string> lines_;
  int width_;
  int height_;
};

// The "Help Index" list: one row per index title, in title order.
class HelpIndexList : public List {
 public:
  explicit HelpIndexList(HelpFile& file);
  ~HelpIndexList() override;
  int activate() override;
  int escape() override;
  int help() override { return 0; }

 private:
  HelpFile& file_;
  Collection titles_;  // owned TextItems
};

// A framed window in ColorHelp around a page (topic >= 0) or the index
// (topic -1), with the keys and clicks of the help system. Shown as the
// modal window; it deletes itself through a close command when left.
class HelpWindow : public FramedWindow {
 public:
  static HelpWindow* forTopic(HelpFile& file, int number, const HelpTopic& topic);
  static HelpWindow* forIndex(HelpFile& file);

  int keypress(KeyboardEvent& event) override;
  int leftdown(MouseEvent& event) override;
  int rightclick(MouseEvent& event) override;
  // A page without links takes the focus itself, so its keys reach it.
  int setfocus(int tab) override;
  int help() override { return 0; }

  // Closes this window, then shows topic n (the index for -1).
  void replaceBy(int n);

  HelpFile& file;
  const int topic;

 private:
  HelpWindow(HelpFile& file, VObject* content, int topic);
};

}  // namespace tavik

#endif  // TAVIK_UI_HELP_WINDOW_H_
