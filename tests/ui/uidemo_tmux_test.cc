// The demo program in a real terminal: tmux with a fixed size, keys sent
// with send-keys, the screen read back with capture-pane.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/run_program.h"
#include "tests/support/tmux_session.h"

namespace {


// Each test runs the demo under a small shell script in its own scratch directory. The demo draws
// in its own time, so a test waits for text to appear or vanish before it sends the next key or
// reads the screen.
class DemoInTmux : public testing::Test, public tavik::testing::TmuxSession {
 protected:
  DemoInTmux() : TmuxSession("tavik-uidemo") {}

  void SetUp() override {
    // A skip here leaves dir_ empty, which tells TearDown that there is no session to kill and no
    // directory to remove.
    if (!tavik::testing::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    dir_ = "/tmp/" + socket();
    // FileNameFieldOpensItsFileList expects exactly these two entries, docs and notes.txt, in the
    // demo's file list.
    std::system(("mkdir -p " + dir_ + "/docs && touch " + dir_ + "/notes.txt").c_str());
    std::ofstream script(dir_ + "/run.sh");
    // The inner shell writes its own process id and then becomes the demo through exec, so the pid
    // file names the demo and not a shell around it. The single quotes keep $$ from being expanded
    // by the outer shell. Afterwards the script prints the exit status and the terminal modes, and
    // the sleep keeps the session open long enough to read them.
    script << "sh -c 'echo $$ > " << dir_ << "/pid; exec \"$0\"' \"$1\"\n"
           << "echo EXIT=$?\nstty -a\nsleep 60\n";
    script.close();
    std::string demo = TAVIK_BINARY_DIR "/ui/uidemo";
    startSession("sh " + dir_ + "/run.sh " + demo, dir_, "-e TERM=xterm-256color");
    ASSERT_TRUE(waitFor("Ctrl-Q: quit")) << screenText();
  }

  void TearDown() override {
    if (dir_.empty()) return;
    killServer();
    std::system(("rm -rf " + dir_).c_str());
  }

  // The -e option keeps the colour escape sequences, which plain screen text lacks.
  std::string screenWithColours() { return tmux("capture-pane -p -e"); }
  // Counts rows from 0 by skipping y newlines, so line(1) is the second row. Too few rows give an
  // empty string; a last row without a newline is returned whole, because substr limits the
  // length.
  std::string line(int y) {
    std::string all = screenWithColours();
    size_t start = 0;
    for (int i = 0; i < y && start != std::string::npos; ++i) {
      start = all.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    return all.substr(start, all.find('\n', start) - start);
  }
  // Asks tmux to expand a format such as #{cursor_flag}. The trailing newline is dropped so that
  // callers can compare the answer exactly.
  std::string display(const std::string& format) {
    std::string s = tmux("display -p '" + format + "'");
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

  // Gives 0 when the file is absent or holds no number. Callers must check for that before kill,
  // since pid 0 would signal the test's own process group.
  int demoPid() {
    std::ifstream in(dir_ + "/pid");
    int pid = 0;
    in >> pid;
    return pid;
  }

  // Reads the stty -a report that the script prints once the demo has ended, so wait for the EXIT=
  // line first.
  void expectNormalTerminal() {
    std::string text = screenText();
    EXPECT_NE(text.find("icanon"), std::string::npos) << text;
    // A search for "icanon" also matches "-icanon", so the negated form has to be excluded
    // separately.
    EXPECT_EQ(text.find("-icanon"), std::string::npos) << text;
    EXPECT_EQ(text.find("-isig"), std::string::npos) << text;
    EXPECT_EQ(text.find("-icrnl"), std::string::npos) << text;
    // The spaces around echo keep "-echo" and longer names such as "echoe" from matching.
    EXPECT_NE(text.find(" echo "), std::string::npos) << text;
    // Main screen in use, mouse reporting off, cursor visible, line wrap on.
    EXPECT_EQ(display("#{alternate_on}#{mouse_any_flag}#{cursor_flag}#{wrap_flag}"), "0011");
  }

  // Stays empty until SetUp has found tmux.
  std::string dir_;
};

TEST_F(DemoInTmux, FramesAreBoxCharactersInTheDefaultColours) {
  std::string text = screenText();
  EXPECT_NE(text.find("\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"
                      "\xe2\x94\x80\xe2\x94\x80One"),
            std::string::npos)
      << text;  // ┌───────One
  // ColorDefault 1Fh: bright white on blue.
  std::string frame = line(1);
  EXPECT_NE(frame.find("\x1b[97m"), std::string::npos) << frame;
  EXPECT_NE(frame.find("\x1b[44m"), std::string::npos) << frame;
  // While the demo runs it is on the alternate screen, with mouse reporting on and the cursor
  // hidden.
  EXPECT_EQ(display("#{alternate_on}#{mouse_any_flag}#{cursor_flag}"), "110");
}

TEST_F(DemoInTmux, KeysAreNamed) {
  const struct {
    const char* tmuxKey;
    const char* shown;
  } cases[] = {
      {"F1", "Key: F1 "},        {"F4", "Key: F4 "},          {"F5", "Key: F5 "},
      {"F10", "Key: F10 "},      {"S-F1", "Key: ShF1 Shift"}, {"S-F10", "Key: ShF10 Shift"},
      {"C-F3", "Key: ^F3 Ctrl"}, {"M-F4", "Key: AltF4 Alt"},  {"M-a", "Key: AltA Alt"},
      {"M-z", "Key: AltZ Alt"},  {"C-Left", "Key: ^Left Ctrl"}, {"C-Right", "Key: ^Right Ctrl"},
      {"Home", "Key: Home "},    {"End", "Key: End "},        {"PPage", "Key: PgUp "},
      {"C-NPage", "Key: ^PgDn Ctrl"}, {"Escape", "Key: Esc "}, {"x", "Key: x in"},      {"C-s", "Key: ^S Ctrl"},
  };
  // Waiting for each name before sending the next key also keeps Escape apart from the x that
  // follows it; read together they would be Alt-X. The space after names such as "Key: F1 " stops
  // F10 from passing as F1.
  for (const auto& c : cases) {
    keys(c.tmuxKey);
    EXPECT_TRUE(waitFor(c.shown)) << c.tmuxKey << "\n" << screenText();
  }
}

TEST_F(DemoInTmux, TabAndShiftTabMoveTheFocus) {
  // Finds the first row containing a cyan background and returns it from that escape sequence on,
  // so a field name to the left of the focus is not seen.
  auto focusedRow = [&]() -> std::string {
    // ColorDefault 3Eh, the focused colour: yellow on cyan.
    for (int y = 0; y < 25; ++y) {
      std::string l = line(y);
      size_t at = l.find("\x1b[46m");
      if (at != std::string::npos) return l.substr(at);
    }
    return "";
  };
  EXPECT_NE(focusedRow().find("alpha"), std::string::npos);
  keys("Tab");
  // The demo names the field that had the focus when the key arrived, not the one it moves to: Tab
  // is reported in alpha although beta has the focus afterwards.
  ASSERT_TRUE(waitFor("Key: Tab in Three/alpha"));
  EXPECT_NE(focusedRow().find("beta"), std::string::npos) << focusedRow();
  keys("BTab");
  ASSERT_TRUE(waitFor("Key: BackTab Shift in Three/beta"));
  keys("BTab");
  ASSERT_TRUE(waitFor("Key: BackTab Shift in Three/alpha"));
  // The second BackTab was pressed in alpha, the first field, so the focus has wrapped round to
  // gamma.
  keys("x");
  EXPECT_TRUE(waitFor("Key: x in Three/gamma"));
}

TEST_F(DemoInTmux, ClickOnAWindowReachesItsField) {
  // Window One's first field, not covered there; SGR press and release.
  keys("-l \"$(printf '\\033[<0;5;3M\\033[<0;5;3m')\"");
  // SGR reports count from 1, so 5;3 is screen cell 4,2. The demo shows 2,1, so its figures do not
  // count from the screen's corner.
  EXPECT_TRUE(waitFor("Mouse: leftup at 2,1 on alpha")) << screenText();
  // A plain key afterwards shows that the click moved the focus as well as being reported.
  keys("x");
  EXPECT_TRUE(waitFor("Key: x in One/alpha")) << screenText();
}

TEST_F(DemoInTmux, AltClickInspectsAndContainerWalksUp) {
  // Alt (the meta bit, 8) with the left button on window One's first field.
  keys("-l \"$(printf '\\033[<8;5;3M\\033[<8;5;3m')\"");
  ASSERT_TRUE(waitFor("VObject 'alpha'@")) << screenText();
  EXPECT_TRUE(waitFor("Container:'Fields'@")) << screenText();
  keys("Enter");  // the focused "Container" button
  ASSERT_TRUE(waitFor("Group 'Fields'@")) << screenText();
  keys("Escape");
  // The inspectors close one at a time, newest first. The wait makes sure the first Esc has been
  // handled before another is sent.
  ASSERT_TRUE(waitForGone("Group 'Fields'@")) << screenText();
  EXPECT_TRUE(waitFor("VObject 'alpha'@")) << screenText();
  keys("Escape");
  EXPECT_TRUE(waitForGone("Inspector")) << screenText();
}

TEST_F(DemoInTmux, EnterOpensTheDialogAndEscCancelsIt) {
  keys("Enter");
  ASSERT_TRUE(waitFor("O.K. or Esc closes it.")) << screenText();
  keys("Escape");
  EXPECT_TRUE(waitFor("Dialog: cancelled")) << screenText();
}

TEST_F(DemoInTmux, CtrlCAsksAndNoGoesOn) {
  keys("C-c");
  ASSERT_TRUE(waitFor("Ctrl-C pressed")) << screenText();
  EXPECT_NE(screenText().find("wish to abandon"), std::string::npos);
  keys("n");
  ASSERT_TRUE(waitForGone("Ctrl-C pressed")) << screenText();
  // A key that still reaches a field shows that the loop goes on after No.
  keys("x");
  EXPECT_TRUE(waitFor("Key: x in")) << screenText();
}

TEST_F(DemoInTmux, CtrlCAnsweredYesEndsWithTheTerminalRestored) {
  keys("C-c");
  ASSERT_TRUE(waitFor("Ctrl-C pressed"));
  keys("y");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  expectNormalTerminal();
}

TEST_F(DemoInTmux, QuitRestoresTheTerminal) {
  keys("C-q");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  expectNormalTerminal();
}

TEST_F(DemoInTmux, FatalRestoresTheTerminalAndShowsHeldStderr) {
  keys("F11");
  ASSERT_TRUE(waitFor("EXIT=1")) << screenText();
  std::string text = screenText();
  // This line was written to stderr while the demo owned the screen; it has to turn up after the
  // main screen is back.
  EXPECT_NE(text.find("uidemo: written while the screen was up"), std::string::npos) << text;
  EXPECT_NE(text.find("uidemo: fatal stop requested"), std::string::npos) << text;
  expectNormalTerminal();
}

TEST_F(DemoInTmux, AssertionFailureRestoresTheTerminal) {
  keys("F12");
  ASSERT_TRUE(waitFor("EXIT=1")) << screenText();
  // The report with its dumps scrolls; look in the history too.
  std::string all = tmux("capture-pane -p -S -500");
  EXPECT_NE(all.find("Assertion failure: 'F12 pressed'"), std::string::npos) << all;
  expectNormalTerminal();
}

TEST_F(DemoInTmux, SigtermRestoresTheTerminal) {
  int pid = demoPid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  // 143 is 128 + 15, the status a shell reports for a process ended by SIGTERM.
  ASSERT_TRUE(waitFor("EXIT=143")) << screenText();
  expectNormalTerminal();
}

TEST_F(DemoInTmux, MenuBarOpensWithItsKeysAndCheckEntriesShowTheirMark) {
  EXPECT_NE(screenText().find("File Options Help"), std::string::npos);
  EXPECT_NE(screenText().find("F9 for menu"), std::string::npos);
  keys("M-o");
  // The two leading blanks are the place of the check mark, so this matches only the unchecked
  // entry.
  ASSERT_TRUE(waitFor("  Beep")) << screenText();
  keys("Enter");
  ASSERT_TRUE(waitForGone("Beep")) << screenText();
  keys("F9");
  keys("Right");
  keys("Enter");
  EXPECT_TRUE(waitFor("\xe2\x88\x9a Beep")) << screenText();  // √ Beep
  keys("Escape");  // back to the title
  ASSERT_TRUE(waitForGone("Beep")) << screenText();
  keys("Escape");  // out of the bar
  // A key right after Esc would read as Alt and that key.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  keys("x");
  EXPECT_TRUE(waitFor("Key: x in")) << screenText();
}

TEST_F(DemoInTmux, ControlsDialogKeepsAnInvalidFieldAndStoresEveryControl) {
  keys("M-f");
  ASSERT_TRUE(waitFor("Controls dialog ..."));
  keys("Enter");
  ASSERT_TRUE(waitFor("Colour")) << screenText();
  keys("x Tab 5 Enter");  // Count 5 is outside 10..99
  // A refused Enter produces no new text to wait for, so the test allows a fixed time and then
  // checks that the dialog is still there and no result was shown.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(screenText().find("Colour"), std::string::npos) << screenText();
  EXPECT_EQ(screenText().find("Controls: name"), std::string::npos);
  // The refused field keeps its text and the focus: End and 2 turn the 5 into 52, which is within
  // range.
  keys("End 2 Tab Tab Space Tab Down Enter");
  EXPECT_TRUE(waitFor("Controls: name=x count=52 flags=0 colour=1 file=")) << screenText();
}

TEST_F(DemoInTmux, FileNameFieldOpensItsFileList) {
  keys("M-f");
  ASSERT_TRUE(waitFor("Open file ..."));
  keys("o");
  ASSERT_TRUE(waitFor("Open file")) << screenText();
  keys("F4");
  ASSERT_TRUE(waitFor("(this dir)")) << screenText();
  std::string text = screenText();
  EXPECT_NE(text.find("(parent)"), std::string::npos) << text;
  EXPECT_NE(text.find("/docs"), std::string::npos) << text;
  EXPECT_NE(text.find("notes.txt"), std::string::npos) << text;
  keys("Enter");  // the first entry: notes.txt
  ASSERT_TRUE(waitForGone("(this dir)")) << screenText();
  // The first Enter only put the name into the field; this one accepts the dialog.
  keys("Enter");
  EXPECT_TRUE(waitFor("Open: " + dir_ + "/notes.txt")) << screenText();
}

TEST_F(DemoInTmux, ExitFromTheMenuRestoresTheTerminal) {
  keys("M-f");
  ASSERT_TRUE(waitFor("eXit"));
  keys("x");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  expectNormalTerminal();
}

}  // namespace
