#ifndef TAVIK_TESTS_UI_UI_FIXTURE_H_
#define TAVIK_TESTS_UI_UI_FIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/terminal_memory.h"
#include "ui/application.h"
#include "ui/colour_set.h"
#include "ui/event.h"
#include "ui/screen.h"

namespace tavik {

// An application that records a confirmed Ctrl-Break instead of exiting.
class TestApplication : public Application {
 public:
  void quit(int status) override { quitStatus = status; }
  int quitStatus = -1;
};

// The framework on the in-memory terminal: script input on `term`, run the
// application, read the cells back.
class UiTest : public ::testing::Test {
 protected:
  explicit UiTest(int columns = 80, int rows = 25, bool colour = true)
      : term(columns, rows, colour) {
    useTerminalDevices(&term, &term);
    app = std::make_unique<TestApplication>();
  }
  ~UiTest() override {
    app.reset();
    useTerminalDevices(nullptr, nullptr);
    ColorDefault = kStandardColorDefault;
    ColorAlert = kStandardColorAlert;
    ColorHelp = kStandardColorHelp;
  }

  // Paints every dirty window, as the idle loop does.
  void paintAll() {
    while (Window* w = app->nextDirtyWindow()) w->paint();
  }

  std::string row(int y, int x = 0, int length = -1) const { return term.text(y, x, length); }

  // Dispatches one key as the loop would and paints; the dispatch's answer.
  int key(uint16_t code) {
    KeyboardEvent event;
    event.key = code;
    int r = event.dispatch(nullptr);
    paintAll();
    return r;
  }

  // Types text as a terminal sends it (UTF-8), each character dispatched
  // as its key with its Unicode value.
  void type(const std::string& text) {
    TerminalInputParser parser;
    std::vector<TerminalInput> keys;
    parser.feed(text, &keys);
    parser.timeout(&keys);
    for (const TerminalInput& in : keys) {
      KeyboardEvent event;
      event.key = in.key;
      event.text = in.text;
      event.dispatch(nullptr);
      paintAll();
    }
  }

  MemoryTerminal term;
  std::unique_ptr<TestApplication> app;
};

}  // namespace tavik

#endif  // TAVIK_TESTS_UI_UI_FIXTURE_H_
