#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/settings.h"
#include "platform/terminal_memory.h"
#include "reader/kill_list.h"
#include "reader/reader_app.h"
#include "reader/reader_options.h"
#include "tests/reader/reader_fixture.h"
#include "ui/application.h"

namespace tavik::testing {

// A reader whose exit commands record the exit instead of ending the test.
class TestReader : public ReaderApp {
 public:
  using ReaderApp::ReaderApp;
  void exitProgram(int status) override { exitStatus = status; }
  int exitStatus = -1;
};

class RecordingApplication : public Application {
 public:
  void quit(int status) override { quitStatus = status; }
  int quitStatus = -1;
};

// The whole reader on the in-memory terminal over a news base filed by the
// real tavbatch: script keys on term(), run(), read the screen back.
// stopApp() destroys everything in the program's order, so the kill file
// and tavik.ini are written as at a real exit.
class AppFixture : public ReaderFixture {
 protected:
  AppFixture(int columns = 80, int rows = 25) : term_(columns, rows, true) {}
  ~AppFixture() override;

  // Builds options, settings, kill list, application and reader, and
  // starts the reader (group list, menus, main window).
  void startApp();
  void stopApp();
  // Runs the event loop until the scripted input is used up.
  void run();

  MemoryTerminal& term() { return term_; }
  TestReader& reader() { return *reader_; }
  ReaderOptions& options() { return *options_; }
  Settings& appSettings() { return *settings_; }
  std::string row(int y, int x = 0, int length = -1) const { return term_.text(y, x, length); }
  std::string screen() const { return term_.screenText(); }
  // The row showing text, -1 when none does.
  int rowWith(const std::string& text) const;
  std::string iniText();

 private:
  MemoryTerminal term_;
  std::unique_ptr<ScopedEnv> env_;
  std::unique_ptr<ReaderOptions> options_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<KillList> killList_;
  std::unique_ptr<RecordingApplication> app_;
  std::unique_ptr<TestReader> reader_;
};

}  // namespace tavik::testing
