// tavsetup run as a program on fresh temporary homes, then tavbatch on the
// installation it made.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "tests/support/news_base.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"
#include "tests/support/tree_snapshot.h"

namespace tavik::testing {
namespace {

const std::string kBatches = testDataPath("batches/");
const char* const kBanner = "Tavsetup 1.0 - set up a tavik installation\n";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A temporary directory holding the home (TAVIK) of an installation that
// does not exist yet.
class Home {
 public:
  // The directory is named here but not made, so a test can see whether tavsetup creates it.
  std::string home() const { return dir_.path() + "home/"; }
  std::string base() const { return home() + "spool/news/"; }
  std::string newsbase() const { return base() + "newsbase/"; }
  const std::string& top() const { return dir_.path(); }

  // HOME and VISUAL are fixed because tavsetup offers values taken from them, and SNEWS is unset
  // so that the caller's environment cannot change the result. A test that expects questions
  // passes one line of input for each answer.
  ProgramResult run(const std::vector<std::string>& args, const std::string& input = "") const {
    ProgramOptions options;
    options.environment = {{"TAVIK", home()}, {"HOME", top()}, {"VISUAL", "myeditor -w"}};
    options.unsetEnvironment = {"SNEWS"};
    options.workingDirectory = top();
    options.input = input;
    return runProgram(builtProgram("setup/tavsetup"), args, options);
  }

  // The settings a test installation is made with.
  ProgramResult setUp(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"--set",          "UserID=tester",       "Name=Test User",
                                     "Organisation=Tests", "Domain=example.org", "NodeName=testnode",
                                     "Editor=true"};
    // The extras follow the last setting, so Key=Value strings given here belong to the same
    // --set.
    args.insert(args.end(), extra.begin(), extra.end());
    return run(args);
  }

  // Runs tavbatch without arguments on the home that TAVIK names, so its work depends on what
  // tavsetup wrote there.
  ProgramResult batch() const {
    ProgramOptions options;
    options.environment = {{"TAVIK", home()}};
    options.unsetEnvironment = {"SNEWS"};
    options.workingDirectory = top();
    return runProgram(builtProgram("batch/tavbatch"), {}, options);
  }

 private:
  TempDir dir_;
};

// Follows an installation from nothing to stored articles: set up, add groups, drop a batch in the
// spool, run tavbatch. Each stage needs the files left by the one before.
TEST(Tavsetup, FreshHomeTakesBatchesIntoTheGroupsItAdds) {
  Home h;
  ProgramResult set = h.setUp();
  ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
  // Finding the banner at position 0 means the output starts with it.
  EXPECT_EQ(set.out.rfind(kBanner, 0), 0u);
  EXPECT_EQ(set.err, "");
  EXPECT_EQ(readFile(h.base() + "active"), "junk junk 00000000 00000000 y\r\n");
  EXPECT_EQ(readFile(h.base() + "history.snw"), "");
  for (const char* dir : {"spool/articles", "spool/mail", "spool/mqueue", "spool/news/newsbase"}) {
    EXPECT_TRUE(std::filesystem::is_directory(h.home() + dir)) << dir;
  }
  for (const char* file : {"junk", "junk.cdx", "junk.idx"}) {
    EXPECT_EQ(readFile(h.newsbase() + file), "") << file;
  }

  // comp.lang.c and comp.lang.c++ both reduce to complang. The second gets complan1, so a file
  // name given earlier in the same command must already count as taken.
  ProgramResult add = h.run({"--add-group", "comp.lang.c", "comp.lang.c++", "misc.misc"});
  ASSERT_EQ(add.exitCode, 0) << add.out << add.err;
  std::vector<ActiveEntry> active = parseActive(readFile(h.base() + "active"));
  ASSERT_EQ(active.size(), 4u);
  EXPECT_EQ(findActive(active, "comp.lang.c")->file, "complang");
  EXPECT_EQ(findActive(active, "comp.lang.c++")->file, "complan1");
  EXPECT_EQ(findActive(active, "misc.misc")->file, "miscmisc");
  // Neither working copy of the active file may be left behind once the new list is in place.
  EXPECT_FALSE(fileExists(h.base() + "active.tmp"));
  EXPECT_FALSE(fileExists(h.base() + "active.new"));

  writeFile(h.home() + "spool/articles/batch1", readFile(kBatches + "plain-50k-01"));
  ProgramResult batch = h.batch();
  ASSERT_EQ(batch.exitCode, 0) << batch.out << batch.err;
  EXPECT_FALSE(contains(batch.out, "Please run tavsetup"));
  // Read again because tavbatch has raised the article numbers since the first parse.
  active = parseActive(readFile(h.base() + "active"));
  for (const char* name : {"comp.lang.c", "comp.lang.c++", "misc.misc"}) {
    const ActiveEntry* entry = findActive(active, name);
    ASSERT_NE(entry, nullptr) << name;
    EXPECT_GT(entry->high, 0u) << name;
    // The .cdx file grows by 24 bytes for each article, and a new group counts from zero: with
    // high at 3 the file must be 72 bytes long.
    EXPECT_EQ(std::filesystem::file_size(h.newsbase() + entry->file + ".cdx"), 24 * entry->high)
        << name;
    EXPECT_GT(std::filesystem::file_size(h.newsbase() + entry->file), 0u) << name;
  }
  // The batch file must be gone once its articles are stored, or the next run would meet it again.
  EXPECT_FALSE(fileExists(h.home() + "spool/articles/batch1"));
}

TEST(Tavsetup, DirectoriesForMailQueueAndWorkFilesAreTheUsersAlone) {
  // The program started below inherits this umask, which turns 0777 into 0755, so the 0700
  // directories show a mode tavsetup chose itself. The umask belongs to the whole process and is
  // put back before the first ASSERT, which would leave the test on failure.
  const mode_t old = ::umask(022);
  Home h;
  ProgramResult set = h.setUp({"TempDir=" + h.home() + "work/"});
  ::umask(old);
  ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
  // The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky. If
  // stat fails, the zeroed struct gives mode 0, so the comparison fails as well.
  auto modeOf = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  };
  // Folders is MailDir by default: private too.
  for (const char* dir : {"spool/mqueue", "spool/mail", "work"}) EXPECT_EQ(modeOf(h.home() + dir), 0700u) << dir;
  // A transport running as another user may write the news base.
  for (const char* dir : {"spool/news", "spool/articles"}) EXPECT_EQ(modeOf(h.home() + dir), 0755u) << dir;
}

TEST(Tavsetup, OffersValuesFromTheSystem) {
  Home h;
  // With no values after --set, tavsetup takes its own offers without asking: Editor comes from
  // VISUAL and Home from HOME.
  ProgramResult set = h.run({"--set"});
  ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
  std::string ini = readFile(h.home() + "tavik.ini");
  EXPECT_TRUE(contains(ini, "Editor = myeditor -w\n")) << ini;
  EXPECT_TRUE(contains(ini, "Home = " + h.top() + "\n")) << ini;
  EXPECT_TRUE(contains(ini, "Signature = .signature\n")) << ini;
  EXPECT_TRUE(contains(ini, "RootDir = " + h.home() + "\n")) << ini;
  EXPECT_TRUE(contains(ini, "BaseDir = " + h.base() + "\n")) << ini;
  // The user and node names depend on the machine running the test, so it is checked just that
  // they are not empty.
  EXPECT_FALSE(contains(ini, "UserID = \n")) << ini;
  EXPECT_FALSE(contains(ini, "NodeName = \n")) << ini;
  ProgramResult batch = h.batch();
  EXPECT_EQ(batch.exitCode, 0) << batch.out << batch.err;
}

TEST(Tavsetup, SecondSetKeepsCommentsUnknownLinesAndTheNewsBase) {
  Home h;
  ASSERT_EQ(h.setUp().exitCode, 0);
  ASSERT_EQ(h.run({"--add-group", "misc.misc"}).exitCode, 0);
  // A history line written by hand shows whether the second --set empties or rewrites a file that
  // is already there.
  writeFile(h.base() + "history.snw", "<a@b> 1000 misc.misc 00000001  \r\n");
  std::string ini = readFile(h.home() + "tavik.ini");
  // The user's own lines go both before and after the settings, with CR LF ends and an indented
  // line, so that changes at either end of the file are noticed.
  ini = "# my own comment\r\n[Reader]\r\nColorDefault = 1 2 3 4 5 6 7 8\r\n" + ini +
        "  Indented = kept\r\n";
  writeFile(h.home() + "tavik.ini", ini);
  std::string active = readFile(h.base() + "active");

  ProgramResult again = h.run({"--set", "Name=Other Name", "TabWidth=4"});
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  std::string after = readFile(h.home() + "tavik.ini");
  // Position 0 requires the comment, the section and its setting to stay first and in order, now
  // with LF ends.
  EXPECT_EQ(after.rfind("# my own comment\n[Reader]\nColorDefault = 1 2 3 4 5 6 7 8\n", 0), 0u)
      << after;
  EXPECT_TRUE(contains(after, "  Indented = kept\n"));
  EXPECT_TRUE(contains(after, "Name = Other Name\n"));
  EXPECT_TRUE(contains(after, "TabWidth = 4\n"));
  EXPECT_TRUE(contains(after, "UserID = tester\n"));
  EXPECT_TRUE(contains(after, "Domain = example.org\n"));
  // The lines the user wrote with CR LF come back as the system's text.
  EXPECT_EQ(after.find('\r'), std::string::npos) << after;
  // The active file has misc.misc in it by now, so an exact match shows that the group list was
  // not started afresh.
  EXPECT_EQ(readFile(h.base() + "active"), active);
  EXPECT_EQ(readFile(h.base() + "history.snw"), "<a@b> 1000 misc.misc 00000001  \r\n");
}

TEST(Tavsetup, CreatesDirectoriesTheFileNamesButTheSettingsReject) {
  // A hand-written tavik.ini naming directories that do not exist yet: the
  // settings fall back to derived ones, but the user's choice is kept.
  Home h;
  // The home has to exist before tavik.ini can be written into it by hand.
  makeDir(h.home());
  writeFile(h.home() + "tavik.ini", "BaseDir = " + h.top() + "news/base\r\nUserID = me\r\n");
  ProgramResult set = h.run({"--set"});
  ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
  EXPECT_TRUE(fileExists(h.top() + "news/base/active"));
  // The directory was given without a final slash and is stored with one.
  EXPECT_TRUE(contains(readFile(h.home() + "tavik.ini"), "BaseDir = " + h.top() + "news/base/\n"));
  EXPECT_TRUE(contains(readFile(h.home() + "tavik.ini"), "UserID = me\n"));
}

TEST(Tavsetup, AsksWithTheOfferedValueInBrackets) {
  Home h;
  // Lies outside the home that TAVIK names and has no final slash, so the tests below can tell a
  // path built from this answer from a built-in one.
  std::string root = h.top() + "root";
  // RootDir, BaseDir ... HistDir (9), then UserID (first too long), Name,
  // Organisation, Signature, Domain, NodeName, Editor, Mailbox, then
  // tavlink's seven for news and eight for mail (MailTls first refused).
  std::string input = root + "\n" + std::string(8, '\n') + "muchtoolong\nuser\n\n\n\nexample.net\nnode\n\n\n" +
                      std::string(7, '\n') + "mail.example.net\n\n\nmaybe\ntls\n\n\nno\n\n";
  // One input line answers one question and a refused answer uses up another line. The nine
  // directory questions take root and eight empty lines, and UserID takes two lines. A question
  // added, dropped or moved shifts all later answers, so the input has to change with it.
  ProgramResult ask = h.run({}, input);
  ASSERT_EQ(ask.exitCode, 0) << ask.out << ask.err;
  // The offer for BaseDir is built from the RootDir answer just given, not from the home.
  EXPECT_TRUE(contains(ask.out, "News base directory (BaseDir) [" + root + "/spool/news/]: "))
      << ask.out;
  EXPECT_TRUE(contains(ask.out, "Editor command (Editor) [myeditor -w]: ")) << ask.out;
  // Refusals go to the error output while the questions go to standard output, so each is looked
  // for in its own stream.
  EXPECT_TRUE(contains(ask.err, "Value for UserID is longer than 8 characters")) << ask.err;
  std::string ini = readFile(h.home() + "tavik.ini");
  EXPECT_TRUE(contains(ini, "BaseDir = " + root + "/spool/news/\n")) << ini;
  EXPECT_TRUE(contains(ini, "Folders = " + root + "/spool/mail/\n")) << ini;
  EXPECT_TRUE(contains(ini, "UserID = user\n")) << ini;
  EXPECT_TRUE(contains(ini, "Domain = example.net\n")) << ini;
  EXPECT_TRUE(contains(ini, "Editor = myeditor -w\n")) << ini;
  // Empty brackets mean there is nothing to offer; an empty answer would leave mail fetching off.
  EXPECT_TRUE(contains(ask.out, "IMAP or POP3 server for tavlink (empty: no mail fetch) (MailServer) []: "))
      << ask.out;
  EXPECT_TRUE(contains(ask.err, "Value for MailTls is not one of starttls, tls, none")) << ask.err;
  EXPECT_TRUE(contains(ini, "MailServer = mail.example.net\n")) << ini;
  EXPECT_TRUE(contains(ini, "MailTls = tls\n")) << ini;
  EXPECT_TRUE(contains(ini, "MailKeep = no\n")) << ini;
  EXPECT_TRUE(contains(ini, "MailProtocol = imap\n")) << ini;
  // The news base is made under the chosen root, while tavik.ini stays in the home.
  EXPECT_TRUE(fileExists(root + "/spool/news/active"));
}

// A bad answer is refused when it is given and the question is asked
// again; the answers before it are kept.
TEST(Tavsetup, BadAnswersAreAskedAgain) {
  Home h;
  std::string root = h.top() + "root";
  writeFile(h.top() + "afile", "in the way");
  // BaseDir takes three lines: the plain file itself, a path below that file, then an empty line
  // for the offer. The last 20 empty lines are more than needed: Editor, Mailbox, seven news and
  // at most eight mail questions make 17.
  std::string input = root + "\n" +           // RootDir
                      h.top() + "afile\n" +    // BaseDir: a file
                      h.top() + "afile/news\n" +  // cannot be created
                      "\n" + std::string(7, '\n') +  // the offers up to HistDir
                      "-bad\ngood\n" +         // UserID
                      "\n\n\n" +               // Name, Organisation, Signature
                      "bad..domain\nexample.net\n" + "my host\nnode\n" +
                      std::string(20, '\n');  // the offers from Editor on
  ProgramResult ask = h.run({}, input);
  ASSERT_EQ(ask.exitCode, 0) << ask.out << ask.err;
  // The first element is a std::string by concatenation, so the others are converted too; a braced
  // list in a range-for must deduce one type.
  for (const std::string& message :
       {"Cannot create directory " + h.top() + "afile: a file of that name exists\n",
        std::string("Value for UserID is not a user name"),
        std::string("Value for Domain is not a host or domain name"),
        std::string("Value for NodeName is not a host or domain name")}) {
    EXPECT_TRUE(contains(ask.err, message)) << message << "\n" << ask.err;
  }
  // Asked again: the BaseDir question three times, with the same offer.
  std::string question = "News base directory (BaseDir) [" + root + "/spool/news/]: ";
  // Two refused answers and the accepted one make three questions. Starting the next search at one
  // past the last match keeps the loop from finding the same one again.
  std::size_t count = 0;
  for (std::size_t at = ask.out.find(question); at != std::string::npos;
       at = ask.out.find(question, at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 3u) << ask.out;
  std::string ini = readFile(h.home() + "tavik.ini");
  for (const std::string& line : {"BaseDir = " + root + "/spool/news/\n", std::string("UserID = good\n"),
                                  std::string("Domain = example.net\n"), std::string("NodeName = node\n")}) {
    EXPECT_TRUE(contains(ini, line)) << line << ini;
  }
  // The file that was offered as a directory must keep its content.
  EXPECT_EQ(readFile(h.top() + "afile"), "in the way");
  EXPECT_TRUE(contains(ask.out, "Created directory " + root + "/\n")) << ask.out;
}

// A name taken from outside (here the home TAVIK names) is shown with its
// control characters escaped, never sent to the terminal raw.
TEST(Tavsetup, ShowsControlCharactersOfItsInputEscaped) {
  // Uses its own directory and options because Home fixes the name of the home, and here that name
  // has to hold an escape character.
  TempDir top;
  ProgramOptions options;
  options.environment = {{"TAVIK", top.path() + "home\x1b[2J/"}, {"HOME", top.path()}};
  options.unsetEnvironment = {"SNEWS"};
  options.workingDirectory = top.path();
  ProgramResult result = runProgram(builtProgram("setup/tavsetup"), {"--set", "UserID=me"}, options);
  // The directory is made and reported first, then RootDir is refused because its value holds the
  // same character. Both streams therefore show the name or its error, and both are searched for a
  // raw escape below.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(contains(result.out, "Created directory " + top.path() + "home\\x1b[2J/\n"))
      << result.out;
  EXPECT_TRUE(contains(result.err, "Value for RootDir contains control characters")) << result.err;
  EXPECT_FALSE(contains(result.out + result.err, "\x1b"));
}

TEST(Tavsetup, EndOfInputCancelsAndCreatesNothing) {
  Home h;
  // Three empty lines accept the first three directory offers, then the input ends in the middle
  // of the questions.
  ProgramResult ask = h.run({}, "\n\n\n");
  EXPECT_EQ(ask.exitCode, 1);
  EXPECT_TRUE(contains(ask.err, "Setup cancelled")) << ask.err;
  // An empty snapshot means that not even the home was made for the answers already accepted.
  EXPECT_EQ(snapshotTree(h.top()), TreeSnapshot{});
}

TEST(Tavsetup, FileNamesAvoidFilesAlreadyInTheNewsBase) {
  Home h;
  ASSERT_EQ(h.setUp({"SnewsCompat=0"}).exitCode, 0);
  // The extension is not one tavsetup gives a group, yet the stem miscmisc counts as taken, so
  // misc.misc gets miscmis1.
  writeFile(h.newsbase() + "miscmisc.old", "someone's");
  ProgramResult add = h.run({"--add-group", "misc.misc"});
  ASSERT_EQ(add.exitCode, 0) << add.err;
  EXPECT_EQ(findActive(parseActive(readFile(h.base() + "active")), "misc.misc")->file, "miscmis1");
  EXPECT_TRUE(fileExists(h.newsbase() + "miscmis1.cdx"));
  EXPECT_FALSE(fileExists(h.newsbase() + "miscmis1.idx"));  // SnewsCompat is off
  EXPECT_EQ(readFile(h.newsbase() + "miscmisc.old"), "someone's");
}

// Covers the three ways through a removal: the question answered no, answered yes, and skipped
// with --yes.
TEST(Tavsetup, RemoveGroupAsksUnlessTold) {
  Home h;
  ASSERT_EQ(h.setUp().exitCode, 0);
  ASSERT_EQ(h.run({"--add-group", "comp.lang.c", "misc.misc"}).exitCode, 0);

  ProgramResult kept = h.run({"--remove-group", "misc.misc"}, "n\n");
  // Declining is a normal end, not an error, and must leave the group's entry and files in place.
  EXPECT_EQ(kept.exitCode, 0) << kept.err;
  EXPECT_TRUE(contains(kept.out, "Remove group misc.misc and its 0 articles? (y/n) "));
  EXPECT_NE(findActive(parseActive(readFile(h.base() + "active")), "misc.misc"), nullptr);
  EXPECT_TRUE(fileExists(h.newsbase() + "miscmisc"));
  EXPECT_FALSE(fileExists(h.base() + "active.tmp"));

  // The group is found whatever the case of the name given: MISC.MISC removes misc.misc.
  ProgramResult removed = h.run({"--remove-group", "MISC.MISC"}, "y\n");
  EXPECT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_EQ(findActive(parseActive(readFile(h.base() + "active")), "misc.misc"), nullptr);
  for (const char* file : {"miscmisc", "miscmisc.cdx", "miscmisc.idx"}) {
    EXPECT_FALSE(fileExists(h.newsbase() + file)) << file;
  }

  EXPECT_EQ(h.run({"--remove-group", "comp.lang.c", "--yes"}).exitCode, 0);
  // With both added groups gone, the active file must equal byte for byte the one a fresh
  // installation gets.
  EXPECT_EQ(readFile(h.base() + "active"), "junk junk 00000000 00000000 y\r\n");
  EXPECT_FALSE(fileExists(h.newsbase() + "complang"));
}

TEST(Tavsetup, ShowListsEverySettingAndWhetherItIsValid) {
  Home h;
  // Without an installation the settings are still listed, and the exit code of 1 reports that it
  // cannot be used.
  ProgramResult none = h.run({"--show"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(contains(none.out, "missing  UserID         = \n")) << none.out;
  EXPECT_TRUE(contains(none.out, "Cannot find tavik.ini\n")) << none.out;

  ASSERT_EQ(h.setUp().exitCode, 0);
  // One valid setting, one bad number and no Editor at all, so a single listing shows the
  // different states.
  std::string bad = "UserID = tester\r\nDomain = example.org\r\nTabWidth = wide\r\n";
  writeFile(h.home() + "tavik.ini", bad);
  ProgramResult shown = h.run({"--show"});
  EXPECT_EQ(shown.exitCode, 1);
  EXPECT_TRUE(contains(shown.out, "ok       UserID         = tester\n")) << shown.out;
  // An invalid setting is shown with the value used in its place, here 8, not with the text wide
  // from the file.
  EXPECT_TRUE(contains(shown.out, "invalid  TabWidth       = 8\n")) << shown.out;
  EXPECT_TRUE(contains(shown.out, "default  NewsServer     = ")) << shown.out;
  EXPECT_TRUE(contains(shown.out, "Cannot find Editor in tavik.ini\n")) << shown.out;
  // Showing must not rewrite the file: the CR LF ends, which --set would turn into LF, are still
  // there.
  EXPECT_EQ(readFile(h.home() + "tavik.ini"), bad);
}

// Each bad command is refused with a message and leaves every file and
// directory of the installation as it was.
TEST(Tavsetup, RefusedCommandsChangeNothing) {
  Home h;
  ASSERT_EQ(h.setUp().exitCode, 0);
  ASSERT_EQ(h.run({"--add-group", "comp.lang.c"}).exitCode, 0);
  writeFile(h.top() + "afile", "in the way");
  // Several cases put something good before the bad part: new.one before bad name, a new root
  // before an impossible NewsDir, UserID=ok before a bad group. They hold the rule that a whole
  // command is checked before any of it takes effect. The line break in the Name case would
  // otherwise add a BaseDir line to tavik.ini.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--add-group", "comp lang"}, "contains blanks"},
      {{"--add-group", "comp\x01lang"}, "contains control characters"},
      {{"--add-group", "comp.*"}, "contains \"*\", which a news server reads as a pattern"},
      {{"--add-group", "comp.lang.c"}, "Group comp.lang.c exists already"},
      {{"--add-group", "Comp.Lang.C"}, "Group Comp.Lang.C exists already as comp.lang.c"},
      {{"--add-group", "new.one", "other", "new.one"}, "Group new.one is named twice"},
      {{"--set", "UserID=-x"}, "Value for UserID is not a user name"},
      {{"--set", "Domain=example..org"}, "Value for Domain is not a host or domain name"},
      {{"--set", "NodeName=my_host"}, "Value for NodeName is not a host or domain name"},
      {{"--set", "Editor="}, "A value for Editor is needed"},
      {{"--add-group", "new.one", "bad name"}, "contains blanks"},
      {{"--set", "UserID=muchtoolong"}, "Value for UserID is longer than 8 characters"},
      {{"--set", "Signature=signature.txt1"}, "Value for Signature is longer than 12 characters"},
      {{"--set", "Name=A\nBaseDir = /"}, "Value for Name contains control characters"},
      {{"--set", "TabWidth=wide"}, "Value for TabWidth is not a number"},
      {{"--set", "BaseDir=" + h.top() + "my news"}, "Directory for BaseDir contains blanks"},
      {{"--set", "NoSuchKey=1"}, "Unknown setting NoSuchKey"},
      {{"--set", "RootDir=" + h.top() + "newroot", "NewsDir=" + h.top() + "afile/in"},
       "Cannot create directory " + h.top() + "afile"},
      {{"--set", "UserID=ok", "--add-group", "x y"}, "contains blanks"},
      {{"--remove-group", "junk", "--yes"}, "The group junk cannot be removed"},
      {{"--remove-group", "comp.lang.c", "no.such.group", "--yes"}, "No group no.such.group"},
      {{"--bogus"}, "Unknown option --bogus"},
  };
  // Taken once and compared after each case, so a command that changes something fails at its own
  // entry and goes on failing for later ones.
  TreeSnapshot before = snapshotTree(h.top());
  for (const Case& c : cases) {
    ProgramResult result = h.run(c.args);
    // The last argument labels the failure; no case has an empty argument list.
    std::string shown = c.args.back();
    EXPECT_EQ(result.exitCode, 1) << shown;
    EXPECT_TRUE(contains(result.err, c.message)) << shown << ": " << result.err;
    EXPECT_EQ(snapshotTree(h.top()), before) << shown;
  }
}

TEST(Tavsetup, UnwritableTavikIniChangesNothing) {
  Home h;
  ASSERT_EQ(h.setUp().exitCode, 0);
  // A directory in the temporary file's place stops the rewrite even for root.
  makeDir(h.home() + "tavtemp.ini");
  // Taken after the blocking directory is made, so that directory is part of the expected tree.
  TreeSnapshot before = snapshotTree(h.top());
  // A new RootDir calls for new directories as well, and none of them may remain when tavik.ini
  // cannot be replaced.
  ProgramResult result = h.run({"--set", "RootDir=" + h.top() + "elsewhere"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(contains(result.err, "Cannot write " + h.home() + "tavik.ini")) << result.err;
  EXPECT_EQ(snapshotTree(h.top()), before);
}

TEST(Tavsetup, FailuresOnAFreshHomeLeaveNoHome) {
  Home h;
  // The value is refused with the home still absent, so the failed command must not leave one
  // behind.
  ProgramResult result = h.run({"--set", "UserID=muchtoolong"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(fileExists(h.home()));
  // Adding a group does not set up an installation on the way; it stops at the missing tavik.ini,
  // a message that comes on standard output.
  result = h.run({"--add-group", "comp.lang.c"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(contains(result.out, "Cannot find tavik.ini\n")) << result.out;
  EXPECT_FALSE(fileExists(h.home()));
}

}  // namespace
}  // namespace tavik::testing
