// The real tavik in a terminal: tmux with a fixed size on a news base filed
// by tavbatch, keys sent with send-keys, the screen read with capture-pane.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/run_program.h"

#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

namespace tavik::testing {
namespace {


std::string newsArticle(const std::string& subject, const std::string& body, int serial) {
  return makeArticle({"From: poster@example.org", "Newsgroups: misc.test", "Subject: " + subject,
                      "Message-ID: <t" + std::to_string(serial) + "@example.org>"},
                     body);
}

class TavikInTmux : public ::testing::Test, public TmuxSession {
 protected:
  TavikInTmux() : TmuxSession("tavik-reader") {}

  void SetUp() override {
    if (!tavik::testing::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    base_ = std::make_unique<NewsBase>(std::vector<Group>{{"misc.test", "test"}});
    std::string batch;
    int serial = 0;
    for (const std::string& text :
         {newsArticle("Alpha", "First alpha.\n", ++serial), newsArticle("Beta", "Beta.\n", ++serial),
          newsArticle("Re: Alpha", "Second alpha.\n", ++serial),
          newsArticle("Gamma", "Gamma.\n", ++serial)})
      batch += "#! rnews " + std::to_string(text.size()) + "\n" + text;
    base_->addBatch("batch1", batch);
    ProgramResult filed = base_->run("batch/tavbatch");
    ASSERT_EQ(filed.exitCode, 0) << filed.out << filed.err;
  }

  // Starts tavik in a new session; the shell reports its exit code.
  void startTavik(const std::string& arguments = "", int columns = 80, int rows = 25,
                  const std::string& term = "xterm-256color") {
    std::string program = TAVIK_BINARY_DIR "/reader/tavik";
    startSession("TERM=" + term + " " + program + " " + arguments + "; echo EXIT=$?; sleep 60", base_->root(),
                 "-e TERM=" + term + " -e TAVIK=" + base_->root(), columns, rows);
  }

  // Waits until the screen differs from before (a key was handled), then
  // a little longer for the rest of the repaint.
  void waitForChange(const std::string& before, int ms = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && screenText() == before)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  // The first line of the screen, blanks at its end removed.
  std::string firstLine() {
    std::string text = screenText();
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }

  void resize(int columns, int rows) {
    tmux("resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

  // The menu bar of a screen `columns` wide, "F10 for menu" at its right.
  static std::string menuBar(int columns) {
    std::string titles = "Article Thread Group Search Write article Options Exit Help";
    return titles + std::string(columns - titles.size() - 12, ' ') + "F10 for menu";
  }

  bool waitForFirstLine(const std::string& line, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (firstLine() == line) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The reader's process: the child of the pane's shell.
  std::string readerPid() {
    std::string shell = tmux("display -p '#{pane_pid}'");
    while (!shell.empty() && (shell.back() == '\n' || shell.back() == ' ')) shell.pop_back();
    std::string pid = tavik::testing::commandOutput("pgrep -P " + shell + " -x tavik");
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    return pid;
  }

  // Waits until the process is stopped ("T" in /proc) or running again.
  bool waitForStopped(const std::string& pid, bool stopped, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      std::string stat = readFile("/proc/" + pid + "/stat");
      size_t close = stat.rfind(')');
      if (close != std::string::npos && close + 2 < stat.size() &&
          (stat[close + 2] == 'T') == stopped)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // A press and release of the left button at a cell (0-based), as the
  // terminal reports it in SGR mode.
  static std::string click(int x, int y) {
    std::string at = std::to_string(x + 1) + ";" + std::to_string(y + 1);
    return "\\033[<0;" + at + "M\\033[<0;" + at + "m";
  }

  // The row showing text, -1 when none does.
  int rowOf(const std::string& text) {
    std::string screen = screenText();
    int y = 0;
    size_t start = 0;
    while (start <= screen.size()) {
      size_t end = screen.find('\n', start);
      if (end == std::string::npos) end = screen.size();
      if (screen.substr(start, end - start).find(text) != std::string::npos) return y;
      ++y;
      start = end + 1;
    }
    return -1;
  }

  std::unique_ptr<NewsBase> base_;
};

TEST_F(TavikInTmux, ReadsAnArticleLeavesWithExitProgramAndFindsItReadNextTime) {
  startTavik();
  ASSERT_TRUE(waitFor("F10 for menu")) << screenText();
  ASSERT_TRUE(waitFor("News Groups")) << screenText();
  std::string first = screenText();
  EXPECT_NE(first.find("Article Thread Group Search Write article Options Exit Help"),
            std::string::npos)
      << first;
  EXPECT_NE(first.find("[->] [>>] [<<] [Art?] [MkRd] [Kill]"), std::string::npos) << first;
  EXPECT_NE(first.find("   4    4 misc.test"), std::string::npos) << first;

  keys("Down Down Enter");
  ASSERT_TRUE(waitFor("Thread List")) << screenText();
  EXPECT_TRUE(waitFor("   2    2 Alpha")) << screenText();
  keys("Enter");
  ASSERT_TRUE(waitFor("Group: misc.test")) << screenText();
  EXPECT_TRUE(waitFor("U:Alpha")) << screenText();
  EXPECT_TRUE(waitFor("First alpha.")) << screenText();
  keys("C-r");  // Article/mark Read
  EXPECT_TRUE(waitFor("R:Alpha")) << screenText();
  keys("Escape Escape");
  ASSERT_TRUE(waitFor("   3    4 misc.test")) << screenText();

  keys("M-e");
  ASSERT_TRUE(waitFor("Exit program")) << screenText();
  keys("e");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  EXPECT_NE(readFile(base_->baseDir() + "tester.nrc").find("misc.test 1 "), std::string::npos);

  startTavik();
  ASSERT_TRUE(waitFor("   3    4 misc.test")) << screenText();
  keys("Down Down Enter");
  ASSERT_TRUE(waitFor("Thread List")) << screenText();
  EXPECT_TRUE(waitFor("   1    2 Alpha")) << screenText();
  keys("Enter");
  EXPECT_TRUE(waitFor("R:Alpha")) << screenText();
  keys("M-F4");  // Exit/Exit program's key
  EXPECT_TRUE(waitFor("EXIT=0")) << screenText();
}

// SIGTERM or a hangup ends the session as "Quick exit" would: the read
// list is written, the terminal given back, no empty log left behind.
TEST_F(TavikInTmux, SigtermAndSighupSaveTheSessionFromAnOpenMenu) {
  for (const char* signal : {"TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    std::remove((base_->baseDir() + "tester.nrc").c_str());
    startTavik();
    ASSERT_TRUE(waitFor("   4    4 misc.test")) << screenText();
    keys("Down Down Enter");
    ASSERT_TRUE(waitFor("Thread List")) << screenText();
    keys("Enter");
    ASSERT_TRUE(waitFor("First alpha.")) << screenText();
    keys("C-r");
    ASSERT_TRUE(waitFor("R:Alpha")) << screenText();
    keys("M-e");
    ASSERT_TRUE(waitFor("Exit program")) << screenText();
    const std::string pid = readerPid();
    ASSERT_FALSE(pid.empty());
    tavik::testing::commandOutput(std::string("kill -") + signal + " " + pid);
    ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
    EXPECT_EQ(screenText().find("F10 for menu"), std::string::npos) << screenText();
    EXPECT_NE(readFile(base_->baseDir() + "tester.nrc").find("misc.test 1 "), std::string::npos);
    EXPECT_FALSE(fileExists(base_->root() + "tavik.log"));
  }
}

// A child that has the terminal is waited for; then the session is saved.
// The terminal goes away and the read list cannot be written: the reader
// still ends, with nobody to answer a message, instead of waiting for a key
// that never comes.
TEST_F(TavikInTmux, AHangupThatCannotSaveStillEnds) {
  startTavik();
  ASSERT_TRUE(waitFor("   4    4 misc.test")) << screenText();
  const std::string pid = readerPid();
  ASSERT_FALSE(pid.empty());
  // As when a test's directory is removed under a reader still running.
  const std::string base = base_->root().substr(0, base_->root().size() - 1);
  ASSERT_EQ(std::rename(base.c_str(), (base + ".gone").c_str()), 0);
  killServer();
  bool gone = false;
  for (int i = 0; i < 250 && !gone; ++i) {
    std::string stat = fileExists("/proc/" + pid + "/stat") ? readFile("/proc/" + pid + "/stat") : "";
    gone = stat.empty() || stat.find(") Z ") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!gone) tavik::testing::commandOutput("kill -9 " + pid);
  std::rename((base + ".gone").c_str(), base.c_str());
  EXPECT_TRUE(gone) << "the reader kept running after its terminal went";
}

TEST_F(TavikInTmux, SigtermWhileAShellCommandRunsSavesOnceItEnds) {
  startTavik();
  ASSERT_TRUE(waitFor("   4    4 misc.test")) << screenText();
  keys("M-e Down Down Enter");  // Exit, "~Shell ..."
  ASSERT_TRUE(waitFor("Command")) << screenText();
  keys("-l 'sleep 1; echo CHILD-DONE'");
  keys("Enter");
  const std::string pid = readerPid();
  ASSERT_FALSE(pid.empty());
  tavik::testing::commandOutput("kill -TERM " + pid);
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  EXPECT_NE(screenText().find("CHILD-DONE"), std::string::npos) << screenText();
  EXPECT_TRUE(fileExists(base_->baseDir() + "tester.nrc"));
}

TEST_F(TavikInTmux, TabAloneReadsTheWholeNewsBaseAndTheNextStartFindsNothingUnread) {
  startTavik();
  ASSERT_TRUE(waitFor("   4    4 misc.test")) << screenText();
  bool done = false;
  // Four articles in three threads take a dozen presses; a few more are
  // allowed, not an endless walk.
  for (int presses = 0; presses < 20 && !done; ++presses) {
    std::string before = screenText();
    keys("Tab");
    waitForChange(before);
    done = screenText().find("No more unread messages") != std::string::npos;
  }
  ASSERT_TRUE(done) << screenText();
  keys("Enter");
  ASSERT_TRUE(waitFor("        4 misc.test")) << screenText();
  keys("M-F4");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();

  startTavik();
  ASSERT_TRUE(waitFor("        4 misc.test")) << screenText();
  keys("Tab");
  EXPECT_TRUE(waitFor("No more unread messages")) << screenText();
  std::string alerted = screenText();
  keys("Enter");
  waitForChange(alerted);
  keys("M-F4");
  EXPECT_TRUE(waitFor("EXIT=0")) << screenText();
}

// PC blue background (the default colour set's 1Fh) in the terminal's
// colour sequences.
bool showsBlue(const std::string& screen) {
  return screen.find("44m") != std::string::npos || screen.find(";44") != std::string::npos;
}

// Two Enters sent together both reach the alert before its close runs: it
// is closed once and the reader goes on.
TEST_F(TavikInTmux, TwoEntersAtOnceCloseAnAlertOnce) {
  startTavik();
  ASSERT_TRUE(waitFor("F10 for menu")) << screenText();
  keys("M-w e");  // Write article, "~Edit outgoing mail" on an empty queue
  ASSERT_TRUE(waitFor("There are no messages in the queue")) << screenText();
  keys("Enter Enter");
  ASSERT_TRUE(waitForGone("There are no messages in the queue")) << screenText();
  keys("M-F4");
  EXPECT_TRUE(waitFor("EXIT=0")) << screenText();
}

TEST_F(TavikInTmux, OnlyAFirstArgumentOfExactlyMinusMChoosesMonochrome) {
  struct Case {
    const char* arguments;
    bool colour;
  };
  // Each run after a monochrome one shows that monochrome was for that run
  // only (it is never written to tavik.ini).
  for (const Case& c : {Case{"-m", false}, Case{"", true}, Case{"/m", false}, Case{"-M", true},
                        Case{"x -m", true}}) {
    startTavik(c.arguments);
    ASSERT_TRUE(waitFor("News Groups")) << screenText();
    EXPECT_EQ(showsBlue(tmux("capture-pane -p -e")), c.colour) << c.arguments;
    keys("M-F4");
    ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  }
}

TEST_F(TavikInTmux, ATerminalWithoutColoursIsMonochromeForThatRunOnly) {
  startTavik("", 80, 25, "vt100");
  ASSERT_TRUE(waitFor("News Groups")) << screenText();
  EXPECT_FALSE(showsBlue(tmux("capture-pane -p -e")));
  keys("M-F4");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  startTavik();
  ASSERT_TRUE(waitFor("News Groups")) << screenText();
  EXPECT_TRUE(showsBlue(tmux("capture-pane -p -e")));
  keys("M-F4");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
}

TEST_F(TavikInTmux, GrowsAndShrinksWithTheTerminalWithItsWindowsOpen) {
  startTavik("", 80, 24);
  ASSERT_TRUE(waitForFirstLine(menuBar(80))) << screenText();
  resize(120, 40);
  ASSERT_TRUE(waitForFirstLine(menuBar(120))) << screenText();
  keys("Down Down Enter");
  ASSERT_TRUE(waitFor("Thread List")) << screenText();
  keys("Enter");
  ASSERT_TRUE(waitFor("First alpha.")) << screenText();
  resize(80, 24);
  ASSERT_TRUE(waitForFirstLine(menuBar(80))) << screenText();
  std::string shrunk = screenText();
  EXPECT_NE(shrunk.find("Group: misc.test"), std::string::npos) << shrunk;
  // The article view's frame is whole: its top-right corner is on the
  // screen, and no line runs on past the frame.
  EXPECT_NE(shrunk.find("\xe2\x94\x90"), std::string::npos) << shrunk;  // ┐
  resize(100, 30);
  ASSERT_TRUE(waitForFirstLine(menuBar(100))) << screenText();
  EXPECT_NE(screenText().find("First alpha."), std::string::npos) << screenText();
  keys("Escape Escape");
  ASSERT_TRUE(waitFor("   4    4 misc.test")) << screenText();
  keys("M-a");  // a menu open across a resize
  ASSERT_TRUE(waitFor("neXt unread")) << screenText();
  resize(70, 20);
  ASSERT_TRUE(waitFor("Article Thread Group Search Write article Options Exit Help")) << screenText();
  EXPECT_NE(screenText().find("neXt unread"), std::string::npos) << screenText();
  EXPECT_EQ(firstLine().find("F10"), std::string::npos) << firstLine();  // no room left for it
  keys("Escape Escape M-F4");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  // Nothing was logged: no empty tavik.log is left.
  EXPECT_FALSE(std::ifstream(base_->root() + "tavik.log").good());
}

TEST_F(TavikInTmux, StartedNarrowItShowsTheTitlesAndReadableMenus) {
  startTavik("", 50, 20);
  ASSERT_TRUE(waitForFirstLine("Article Thread Group Search Write article Options")) << screenText();
  keys("F10 Left Enter");  // round to the last title, Help, and open it
  ASSERT_TRUE(waitFor("Help for help")) << screenText();
  for (const char* item : {"Keys help", "Help index", "About tavik"})
    EXPECT_NE(screenText().find(item), std::string::npos) << item << "\n" << screenText();
  keys("Escape Escape M-F4");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
}

TEST_F(TavikInTmux, StopsOnSigtstpAndCtrlZAndComesBackOnSigcont) {
  startTavik();
  ASSERT_TRUE(waitFor("News Groups")) << screenText();
  std::string pid = readerPid();
  ASSERT_FALSE(pid.empty());
  for (const char* stop : {"kill -TSTP", "C-z"}) {
    if (std::string(stop) == "C-z")
      keys("C-z");
    else
      tavik::testing::commandOutput(std::string(stop) + " " + pid);
    ASSERT_TRUE(waitForStopped(pid, true)) << stop;
    // The terminal is the shell's again: no alternate screen, no mouse.
    EXPECT_EQ(tmux("display -p '#{alternate_on}#{mouse_any_flag}'"), "00\n") << stop;
    EXPECT_EQ(screenText().find("News Groups"), std::string::npos) << screenText();
    tavik::testing::commandOutput("kill -CONT " + pid);
    ASSERT_TRUE(waitFor("News Groups")) << stop << "\n" << screenText();
    EXPECT_TRUE(waitForFirstLine(menuBar(80))) << screenText();
    EXPECT_EQ(tmux("display -p '#{alternate_on}#{mouse_any_flag}'"), "11\n") << stop;
  }
  // Stopped where it cannot answer (SIGSTOP), then continued: it takes the
  // terminal again all the same.
  tavik::testing::commandOutput("kill -STOP " + pid);
  ASSERT_TRUE(waitForStopped(pid, true));
  tavik::testing::commandOutput("kill -CONT " + pid);
  ASSERT_TRUE(waitForStopped(pid, false));
  EXPECT_TRUE(waitForFirstLine(menuBar(80))) << screenText();
  // Raw mode is back: an arrow key and Enter open the group.
  keys("Down Down Enter");
  ASSERT_TRUE(waitFor("Thread List")) << screenText();
  keys("M-F4");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
}

TEST_F(TavikInTmux, DoubleClickOnAGroupOpensIt) {
  startTavik();
  ASSERT_TRUE(waitFor("   4    4 misc.test")) << screenText();
  int y = rowOf("misc.test");
  ASSERT_GT(y, 0);
  keys("-l \"$(printf '" + click(12, y) + click(12, y) + "')\"");
  ASSERT_TRUE(waitFor("Thread List")) << screenText();
  EXPECT_TRUE(waitFor("   2    2 Alpha")) << screenText();
  keys("M-F4");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
}

TEST(TavikProgram, WithoutATerminalPrintsAUsageLineAndExitsTwo) {
  NewsBase base;
  ProgramOptions options;
  options.environment.emplace_back("TAVIK", base.root());
  options.workingDirectory = base.root();
  // A new session: no controlling terminal, so no /dev/tty either.
  ProgramResult result =
      runProgram("/usr/bin/setsid", {"-w", builtProgram("reader/tavik")}, options);
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_EQ(result.err, "tavik needs a terminal; usage: tavik [-m]\n");
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::ifstream(base.root() + "tavik.log").good());
}

TEST(TavikProgram, IncompleteSettingsAskForTavsetupWithoutOpeningTheScreen) {
  NewsBase base;
  std::string ini = base.root() + "tavik.ini";
  std::string text = readFile(ini);
  std::size_t editor = text.find("Editor = true\r\n");
  ASSERT_NE(editor, std::string::npos);
  text.erase(editor, 15);
  writeFile(ini, text);
  ProgramResult result = base.run("reader/tavik");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "Cannot find Editor in tavik.ini\nPlease run tavsetup\n");
}

TEST_F(TavikInTmux, ShellEscapeRunsACommandOnTheNormalTerminalAndComesBack) {
  startTavik();
  ASSERT_TRUE(waitFor("F10 for menu")) << screenText();
  keys("M-e Down Down Enter");  // Exit, "~Shell ..."
  ASSERT_TRUE(waitFor("Command")) << screenText();
  keys("-l 'echo SHELL-RAN-$((6*7))'");
  keys("Enter");
  ASSERT_TRUE(waitFor("Press any key")) << screenText();
  std::string shell = screenText();
  EXPECT_NE(shell.find("SHELL-RAN-42"), std::string::npos) << shell;
  EXPECT_EQ(shell.find("News Groups"), std::string::npos) << shell;
  keys("x");
  ASSERT_TRUE(waitFor("News Groups")) << screenText();
  EXPECT_TRUE(waitFor("F10 for menu")) << screenText();
  // The last command is offered again; an empty one is an interactive shell.
  keys("M-e s");  // the entry's hot letter (the menu opens at its last entry)
  ASSERT_TRUE(waitFor("Command")) << screenText();
  EXPECT_TRUE(waitFor("SHELL-RAN")) << screenText();
  // A key typed into the fresh field replaces its text; then it is empty.
  keys("Space BSpace");
  keys("Enter");
  ASSERT_TRUE(waitForGone("Command")) << screenText();
  keys("-l 'echo INTERACTIVE-$((2+3))'");
  keys("Enter");
  ASSERT_TRUE(waitFor("INTERACTIVE-5")) << screenText();
  keys("-l 'exit'");
  keys("Enter");
  EXPECT_TRUE(waitFor("News Groups")) << screenText();
}

TEST_F(TavikInTmux, ShellEscapeComesBackAtTheSizeTheTerminalHasThen) {
  struct Case {
    int columns, rows;
  } cases[] = {{100, 30}, {70, 20}};
  const std::string titles = "Article Thread Group Search Write article Options Exit Help";
  startTavik("", 80, 25);
  ASSERT_TRUE(waitForFirstLine(menuBar(80))) << screenText();
  keys("Down Down Enter");  // the thread list, so more than one window comes back
  ASSERT_TRUE(waitFor("Thread List")) << screenText();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    keys("M-e s");
    ASSERT_TRUE(waitFor("Command")) << screenText();
    keys("-l true");
    keys("Enter");
    ASSERT_TRUE(waitFor("Press any key")) << screenText();
    resize(c.columns, c.rows);
    keys("x");
    ASSERT_TRUE(waitFor("Thread List")) << screenText();
    // "F10 for menu" needs the titles and 13 columns more.
    ASSERT_TRUE(waitForFirstLine(c.columns >= 72 ? menuBar(c.columns) : titles)) << screenText();
    // The shell's screen is painted over, and the thread list is whole:
    // its frame closes on the right and below, every thread shown.
    for (const char* part : {"Thread List\xe2\x94\x80\xe2\x94\x80\xe2\x94\x90",  // ──┐
                             "Gamma\xe2\x94\x82", "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x98"})  // │, ──┘
      EXPECT_TRUE(waitFor(part, 3000)) << part << "\n" << screenText();
    std::string screen = screenText();
    EXPECT_EQ(screen.find("Press any key"), std::string::npos) << screen;
    // Nothing landed on the last row or on a row it does not belong to.
    EXPECT_EQ(rowOf("Article Thread Group"), 0) << screen;
    EXPECT_EQ(rowOf("Gamma"), 5) << screen;
    std::string lastRow = screen.substr(screen.rfind('\n', screen.size() - 2) + 1);
    EXPECT_EQ(lastRow.find_first_not_of(" \n"), std::string::npos) << screen;
  }
  keys("Escape M-F4");
  EXPECT_TRUE(waitFor("EXIT=0")) << screenText();
}

TEST_F(TavikInTmux, F1ShowsHelpFromTheFileBesideTheProgram) {
  startTavik();
  ASSERT_TRUE(waitFor("F10 for menu")) << screenText();
  keys("F1");
  ASSERT_TRUE(waitFor("The News Groups window")) << screenText();
  keys("F9");
  ASSERT_TRUE(waitFor("Keys of tavik")) << screenText();
  keys("PgDn");
  EXPECT_TRUE(waitFor("Commands without a key")) << screenText();
  keys("Escape");
  EXPECT_TRUE(waitForGone("Commands without a key")) << screenText();
}

TEST_F(TavikInTmux, MailboxMessageDeletedAndPurgedAtExitProgram) {
  const std::string mailbox = base_->root() + "spool/mail/tester.txt";
  const std::string original = readFile(std::string(TAVIK_SOURCE_DIR) + "/tests/data/mail/python.mbox");
  writeFile(mailbox, original);
  startTavik();
  ASSERT_TRUE(waitFor("   3    4 Mail-tester")) << screenText();
  keys("Enter");  // the mailbox is the first group
  ASSERT_TRUE(waitFor("Report attached")) << screenText();
  keys("Down Enter");
  ASSERT_TRUE(waitFor("U:Quoting test")) << screenText();
  EXPECT_TRUE(waitFor(">From here on")) << screenText();
  keys("C-d");  // Article/Delete
  ASSERT_TRUE(waitFor("D:Quoting test")) << screenText();
  keys("M-F4");
  ASSERT_TRUE(waitFor("EXIT=0")) << screenText();
  const std::size_t second = original.find("From bob@");
  const std::size_t third = original.find("From dave@");
  const std::size_t fourth = original.find("From carol@");
  EXPECT_EQ(readFile(mailbox), original.substr(0, second) + original.substr(third, fourth - third) +
                                   original.substr(fourth));
  startTavik();
  EXPECT_TRUE(waitFor("   2    3 Mail-tester")) << screenText();
  keys("M-F4");
  EXPECT_TRUE(waitFor("EXIT=0")) << screenText();
}

}  // namespace
}  // namespace tavik::testing
