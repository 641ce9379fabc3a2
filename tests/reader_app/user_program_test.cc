// Options and programs through the reader's input path: user programs on
// article.tmp (their command lines, a rewrite that reloads the view, the
// failures), the word wrap dialog and the shell escape.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/settings.h"
#include "platform/terminal_keys.h"
#include "reader/article_text.h"
#include "reader/article_window.h"
#include "reader/child_screen.h"
#include "tests/reader_app/app_fixture.h"
#include "tests/support/temp_dir.h"
#include "ui/application.h"

namespace tavik::testing {
namespace {

// Runs the reader in-process against a scripted terminal and checks what it leaves on disk, on the
// screen and in the settings. A test writes a small shell script, binds it to F7 through the ini
// text, starts the application and queues keys and callbacks, which are played by `run()`. The
// reader's current directory is the test's own work directory, so relative names such as `args`,
// `seen` or `ran` in a script land where the test looks for them. State that exists only while the
// keys play, such as an alert, has to be captured in a `then()` callback; lasting results are
// checked after `run()`.
constexpr uint16_t kKeyF7 = 0x4100;
constexpr uint16_t kAltO = 0x1800;
constexpr uint16_t kAltE = 0x1200;

// The test runs in a directory of its own: article.tmp is written to the
// current directory.
class ProgramTest : public AppFixture {
 protected:
  void SetUp() override {
    char buffer[4096];
    oldCwd_ = getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
    ASSERT_EQ(chdir(work.path().c_str()), 0);
  }
  // The application stops while the work directory is still current, and the old directory is
  // restored before `work` is destroyed along with the fixture.
  void TearDown() override {
    stopApp();
    ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
    AppFixture::TearDown();
  }
  // A shell script in the work directory.
  std::string script(const char* name, const std::string& body) {
    // The body runs under /bin/sh, and the execute bits let the file be started by its path alone.
    std::string path = work.file(name);
    writeFile(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
  }
  // misc.test with one article; one user program on F7.
  void start(const std::string& commandLine, const std::string& extraIni = "") {
    // `commandLine` is pasted between the quotes unescaped. `extraIni` follows a finished line, so
    // it must consist of whole lines of its own.
    makeBase({{"misc.test", "test"}},
             "Article/User option = \"~Program\" \"" + commandLine + "\" F7\r\n" + extraIni);
    // The second body line has 47 characters, so it breaks at a wrap column of 20 but stays whole
    // at 100.
    file({article("Alpha", "First alpha.\nA second line of the body, long enough to wrap.\n")});
    startApp();
  }
  // Down moves from the junk group to misc.test, the first Enter opens the group and the second
  // its only article. The keys are only queued here, so the article is open once `run()` has
  // played them.
  void openArticle() {
    term().key(kKeyDown);
    term().key(kKeyEnter);
    term().key(kKeyEnter);
  }

  TempDir work;

 private:
  std::string oldCwd_;
};

// The article file of this reader: the tests run the reader in-process.
std::string articleFile() { return "article-" + std::to_string(getpid()) + ".tmp"; }

TEST_F(ProgramTest, CommandLineGetsTheArticleFileForItsFirstPercentS) {
  const std::string file = articleFile();
  // Only the first %s becomes the file name: `REC %s %s %s` yields one argument, not three, while
  // %d reaches the program as typed.
  struct Case {
    const char* format;  // REC stands for the recording script
    std::string arguments;
  } cases[] = {
      {"REC %s", file + "|"},
      {"REC", ""},
      {"REC %s %s %s", file + "|"},
      {"REC -f%s", "-f" + file + "|"},
      {"REC %d %s", "%d|" + file + "|"},
  };
  for (const Case& c : cases) {
    // Each argument is printed with a trailing bar, so the number of arguments shows as well as
    // their text. The copy is made by file name rather than from `$1`, which also works for the
    // case without %s, and it is needed because the work file is gone after the run.
    std::string rec = script(
        "rec", "for a in \"$@\"; do printf '%s|' \"$a\"; done > args\ncp " + file + " seen\n");
    std::string line = c.format;
    line.replace(0, 3, rec);
    start(line);
    openArticle();
    term().key(kKeyF7);
    run();
    EXPECT_EQ(readFile(work.file("args")), c.arguments) << c.format;
    std::string seen = readFile(work.file("seen"));
    EXPECT_NE(seen.find("Subject: Alpha\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\n\nFirst alpha.\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find('\r'), std::string::npos);
    // Back to the reader: the stand-in screen is gone.
    EXPECT_EQ(ChildScreen::window(), nullptr);
    EXPECT_TRUE(term().isOpen());
    // The work file goes once the program ran.
    EXPECT_FALSE(fileExists(work.file(file)));
    stopApp();
    // Removing the record keeps one case's arguments from being taken for the next one's.
    unlink(work.file("args").c_str());
  }
}

TEST_F(ProgramTest, RewrittenArticleFileReloadsTheView) {
  // The doubled backslashes leave `\n` for the shell's printf, which writes two headers, a blank
  // line and the new body over the file named by `$1`.
  std::string edit = script(
      "edit", "printf 'From: x@y.z\\nSubject: Alpha\\n\\nRewritten body text.\\n' > \"$1\"\n");
  start(edit + " %s");
  openArticle();
  term().key(kKeyF7);
  run();
  ArticleWindow* window = reader().articleWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_NE(rowWith("Rewritten body text."), -1) << screen();
  EXPECT_EQ(rowWith("First alpha."), -1) << screen();
}

TEST_F(ProgramTest, ShortOrUnchangedFileLeavesTheArticle) {
  // The three programs leave a four-byte file, an untouched file and no file at all; the original
  // text must stay on view each time.
  for (const char* body : {"printf 'tiny' > \"$1\"\n", "true\n", "rm \"$1\"\n"}) {
    std::string prog = script("prog", body);
    start(prog + " %s");
    openArticle();
    term().key(kKeyF7);
    run();
    EXPECT_NE(rowWith("First alpha."), -1) << body << screen();
    stopApp();
  }
}

TEST_F(ProgramTest, UncreatableArticleFileIsReportedAndNothingRuns) {
  std::string rec = script("rec", "touch ran\n");
  // A directory under the work file's name makes opening it for writing fail.
  makeDir(work.file(articleFile()));
  start(rec + " %s");
  openArticle();
  term().key(kKeyF7);
  std::string alert;
  term().then([&] { alert = screen(); });
  // Esc dismisses the alert, whose text was captured just before.
  term().key(kKeyEsc);
  run();
  EXPECT_NE(alert.find("Error opening Temporary article file"), std::string::npos) << alert;
  EXPECT_NE(alert.find("using mode w"), std::string::npos) << alert;
  EXPECT_FALSE(fileExists(work.file("ran")));
}

// Another's file (or link) in the work file's place is never written through.
TEST_F(ProgramTest, AnArticleFileThatIsALinkIsReplacedNotFollowed) {
  const std::string target = work.file("someone-elses");
  writeFile(target, "theirs");
  ASSERT_EQ(symlink(target.c_str(), work.file(articleFile()).c_str()), 0);
  std::string rec = script("rec", "cp \"$1\" seen\n");
  start(rec + " %s");
  openArticle();
  term().key(kKeyF7);
  run();
  // Writing through the link would have replaced this text with the article.
  EXPECT_EQ(readFile(target), "theirs");
  EXPECT_NE(readFile(work.file("seen")).find("First alpha."), std::string::npos);
}

TEST_F(ProgramTest, WithoutArticleWindowNothingRuns) {
  std::string rec = script("rec", "touch ran\n");
  start(rec + " %s");
  // The key arrives while the group list is showing, so there is no article to hand over.
  term().key(kKeyF7);
  run();
  EXPECT_FALSE(fileExists(work.file("ran")));
  EXPECT_FALSE(fileExists(work.file(articleFile())));
}

TEST_F(ProgramTest, WordwrapDialogStoresTheColumnAndShowsTheArticleAgain) {
  struct Case {
    const char* typed;
    uint16_t close;
    int expected;
  } cases[] = {
      {"20", kKeyEnter, 20},
      {"1001", kKeyEnter, 100},  // the field refuses the last digit
      {"30", kKeyEsc, 0},        // cancel changes nothing
  };
  for (const Case& c : cases) {
    start("true");
    openArticle();
    ArticleWindow* before = nullptr;
    // The window exists only once the queued keys have been played, so its pointer is taken in a
    // callback before the dialog opens.
    term().then([&] { before = reader().articleWindow(); });
    term().key(kAltO);
    term().key(kKeyEnter);  // "~Wordwrap ..."
    term().type(c.typed);
    term().key(c.close);
    run();
    EXPECT_EQ(appSettings().wordWrap.value(), c.expected) << c.typed;
    ASSERT_NE(reader().articleWindow(), nullptr);
    if (c.close == kKeyEnter) {
      EXPECT_NE(reader().articleWindow(), before) << "opened again";
      // At 20 the full line is on no single row, so `rowWith` gives -1; at 100 it is found whole.
      bool wraps = c.expected < 48;  // the line's length
      EXPECT_EQ(rowWith("A second line of the body, long enough to wrap.") == -1, wraps)
          << screen();
    }
    stopApp();
  }
}

TEST_F(ProgramTest, ShellEscapeRunsTheCommandAndTakesTheScreenBack) {
  start("true");
  term().key(kAltE);
  term().then([&] { EXPECT_NE(rowWith("Shell ..."), -1) << screen(); });
  term().key(kKeyDown);
  term().key(kKeyDown);
  term().key(kKeyEnter);  // "~Shell ..."
  term().then([&] {
    EXPECT_NE(rowWith("Shell"), -1) << screen();
    EXPECT_NE(rowWith("Command"), -1) << screen();
  });
  term().type("echo from the shell > shell.out");
  term().key(kKeyEnter);
  // "Press any key" reads the terminal on standard input; there is none.
  int savedInput = dup(0);
  int null = open("/dev/null", O_RDONLY);
  dup2(null, 0);
  run();
  dup2(savedInput, 0);
  close(savedInput);
  close(null);
  EXPECT_EQ(readFile(work.file("shell.out")), "from the shell\n");
  EXPECT_EQ(ChildScreen::window(), nullptr);
  EXPECT_TRUE(term().isOpen());
  // One opening belongs to the start, and at least one more to taking the screen back after the
  // command.
  EXPECT_GE(term().opens(), 2);
  EXPECT_NE(rowWith("News Groups"), -1) << screen();
}

TEST_F(ProgramTest, MemoryDumpAppendsTheLiveObjectsToDumpMem) {
  start("true");
  // Two dumps in one session let the second heading, searched for from `first + 1`, prove that the
  // file was not overwritten.
  for (int i = 0; i < 2; ++i) {
    term().key(kAltE);
    term().key('m');  // "~Memory dump"
  }
  run();
  std::string dump = readFile(work.file("dump.mem"));
  std::size_t first = dump.find("Dump ...\n");
  ASSERT_NE(first, std::string::npos) << dump;
  EXPECT_NE(dump.find("Dump ...\n", first + 1), std::string::npos) << "appended";
  EXPECT_NE(dump.find("\nStack :-\n"), std::string::npos);
  EXPECT_NE(dump.find("Function memoryDump@"), std::string::npos) << dump.substr(0, 400);
  EXPECT_NE(dump.find("\nHeap :-\n"), std::string::npos);
}

TEST_F(ProgramTest, UnopenableDumpFileIsReported) {
  // As a directory, `dump.mem` cannot be opened for appending.
  makeDir(work.file("dump.mem"));
  start("true");
  term().key(kAltE);
  term().key('m');
  std::string alert;
  term().then([&] { alert = screen(); });
  term().key(kKeyEsc);
  run();
  EXPECT_NE(alert.find("Error opening Memory dump file"), std::string::npos) << alert;
  EXPECT_NE(alert.find("using mode a"), std::string::npos) << alert;
}

}  // namespace
}  // namespace tavik::testing
