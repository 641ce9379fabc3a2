/*
 * Tests how Settings loads, completes, validates and saves tavik.ini, and then how the single item
 * classes behave. The SettingsTest fixture points TAVIK at a temporary directory and clears SNEWS,
 * so load() reads the file that writeIni() put there. finish() destroys the Settings object, which
 * saves a loaded file; many tests therefore write, load, finish and read the file back. Tests that
 * must not save on destruction call setSaveAtExit(false) first. The IniItemTest cases build items
 * in a list of their own and need no Settings.
 */
#include "common/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "common/ini_item.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::FaultyDisk;
using testing::fileExists;
using testing::makeDir;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Sets or clears an environment variable for one test and puts the old value
// back afterwards.
class ScopedEnv {
 public:
  // Keeps the name as a bare pointer, so it must outlive the object; the callers pass literals.
  // The old value is copied because the text getenv returns may change with the next setenv.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Nested objects for one variable must end in reverse order, as scopes do, or an inner value
  // would be put back last.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  // Empty when the variable did not exist, which differs from a variable set to an empty string.
  std::optional<std::string> old_;
};

// What validate prints.
std::string validateOutput(const Settings& settings, bool* failed) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&text, &size);
  *failed = settings.validate(out);
  // The stream sets text and size when it is flushed or closed, so neither may be read before
  // this. The buffer then belongs to the caller and is released with free.
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

// Holds the five required items, UserID, Domain, NodeName, Editor and Signature, plus
// Organisation. Tests append lines to it, so it has to end with a line end.
const char kComplete[] =
    "UserID = jdoe\n"
    "Domain = example.org\n"
    "NodeName = box\n"
    "Organisation = Acme\n"
    "Editor = vi\n"
    "Signature = sig.txt\n";

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() : tavik_("TAVIK", home.path().c_str()), snews_("SNEWS", nullptr) {}

  void writeIni(std::string_view text) { writeFile(ini(), text); }
  std::string ini() const { return home.file("tavik.ini"); }

  // Builds the settings from the current tavik.ini.
  Settings& load() {
    // emplace() destroys an earlier Settings first, so a loaded one is saved before the file is
    // read again. References from an earlier load() are dangling afterwards.
    settings.emplace();
    return *settings;
  }
  // Destroys them, which saves a loaded file.
  void finish() { settings.reset(); }

  // The order of these members matters. The path must exist before tavik_ is built from it, and
  // destruction runs backwards: settings saves its file first, then the environment is restored,
  // and the directory goes last.
  TempDir home;
  ScopedEnv tavik_;
  ScopedEnv snews_;
  std::optional<Settings> settings;
};

TEST_F(SettingsTest, MissingFileOrOneThatSetsNothingIsReportedAlone) {
  // The null entry stands for no file at all. In the last text nothing counts as a known item: the
  // UserID line is indented, and an indented line matches no key.
  for (const char* text : {static_cast<const char*>(nullptr), "",
                           "# only a comment\n[section]\nNoSuchKey = 1\n  UserID = indented\n"}) {
    std::remove(ini().c_str());
    if (text) writeIni(text);
    Settings& s = load();
    EXPECT_FALSE(s.loaded());
    bool failed = false;
    EXPECT_EQ(validateOutput(s, &failed), "Cannot find tavik.ini\n");
    EXPECT_TRUE(failed);
    finish();
    EXPECT_EQ(fileExists(ini()), text != nullptr) << "an unloaded file is never written";
    if (text) {
      EXPECT_EQ(readFile(ini()), text);
    }
  }
}

TEST_F(SettingsTest, CompleteFileValidates) {
  writeIni(kComplete);
  Settings& s = load();
  ASSERT_TRUE(s.loaded());
  bool failed = true;
  EXPECT_EQ(validateOutput(s, &failed), "");
  EXPECT_FALSE(failed);
  EXPECT_EQ(s.userId.value(), "jdoe");
  EXPECT_EQ(s.home.value(), home.path());
}

TEST_F(SettingsTest, MissingRequiredItemsAreReportedSignatureFirst) {
  // One known key is enough for the file to count as loaded, so each missing item is reported by
  // name instead of the single message about tavik.ini.
  writeIni("Name = Someone\n");
  Settings& s = load();
  ASSERT_TRUE(s.loaded());
  bool failed = false;
  EXPECT_EQ(validateOutput(s, &failed),
            "Cannot find Signature in tavik.ini\n"
            "Cannot find Editor in tavik.ini\n"
            "Cannot find NodeName in tavik.ini\n"
            "Cannot find Domain in tavik.ini\n"
            "Cannot find UserID in tavik.ini\n");
  EXPECT_TRUE(failed);
  EXPECT_EQ(s.organisation.value(), "(none)") << "derived, so never reported";
}

TEST_F(SettingsTest, LineSyntax) {
  // The indented Editor line comes after the valid one and would win if it were read. A value
  // starts after the first equals sign and its blanks, so "a = b" stays whole, and blanks at its
  // end are kept.
  writeIni(std::string(kComplete) +
           "  Editor = indented is ignored\n"
           "Name  =   John Doe   \n"
           "quotemark=>>\n"
           "NewsCC = a = b\n"
           "[Section]\n"
           "# Name = comment\n"
           "Unknown = 5\n");
  Settings& s = load();
  EXPECT_EQ(s.editor.value(), "vi");
  EXPECT_EQ(s.name.value(), "John Doe   ");
  EXPECT_EQ(s.quoteMark.value(), ">>") << "keys match without regard to case";
  EXPECT_EQ(s.newsCC.value(), "a = b");
}

TEST_F(SettingsTest, CrLfFileReadsLikeLfAndIsWrittenBackWithLf) {
  std::string text = kComplete;
  // After the insertion the line feed sits at at + 1, so the search resumes at at + 2. A step of
  // one would find the same line feed for ever.
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
    text.insert(at, "\r");
  }
  writeIni("# written elsewhere\r\n" + text + "Name = Carriage\r\n");
  Settings& s = load();
  EXPECT_EQ(s.name.value(), "Carriage");
  EXPECT_EQ(s.signature.value(), "sig.txt");
  finish();
  const std::string after = readFile(ini());
  // Comment lines lose their carriage return as well, although their text is otherwise copied
  // unchanged.
  EXPECT_EQ(after.rfind("# written elsewhere\nUserID = jdoe\n", 0), 0u) << after;
  EXPECT_EQ(after.find('\r'), std::string::npos) << after;
}

TEST_F(SettingsTest, StringsAreCutToTheirLength) {
  // The limits are 8 characters for UserID, 4 for MailExt and 20 for NodeName. Cutting a value is
  // not a rejection: the item still counts as set.
  writeIni("UserID = abcdefghijk\nMailExt = .text\nNodeName = " + std::string(30, 'n') + "\n");
  Settings& s = load();
  EXPECT_EQ(s.userId.value(), "abcdefgh");
  EXPECT_EQ(s.userId.state(), IniItem::kSet);
  EXPECT_EQ(s.mailExt.value(), ".tex");
  EXPECT_EQ(s.nodeName.value(), std::string(20, 'n'));
}

TEST_F(SettingsTest, NonNumericTabWidthIsRejectedAndKeepsItsDefault) {
  // "72 columns" begins with a number and gives 72, while "wide" has none and leaves the default
  // of 8.
  writeIni(std::string(kComplete) + "TabWidth = wide\nWordWrap = 72 columns\n");
  Settings& s = load();
  EXPECT_EQ(s.tabWidth.state(), IniItem::kRejected);
  EXPECT_EQ(s.tabWidth.value(), 8);
  EXPECT_EQ(s.wordWrap.value(), 72);
  bool failed = true;
  EXPECT_EQ(validateOutput(s, &failed), "") << "only required items are reported";
  EXPECT_FALSE(failed);
}

TEST_F(SettingsTest, MaxArticleSizeIsClampedToOneThroughSixtyThree) {
  // The large values do not fit int16_t and have to be limited before they are narrowed. Wrapped
  // to 16 bits, 100000 would become -31072 and end as 1 instead of 63, and -100000 would become
  // 31072 and end as 63 instead of 1. "junk" keeps the default of 32.
  struct Case {
    const char* given;
    int16_t expected;
  } cases[] = {{"100", 63}, {"64", 63}, {"63", 63},     {"0", 1},       {"-5", 1},
               {"1", 1},    {"32", 32}, {"100000", 63}, {"-100000", 1}, {"junk", 32}};
  for (const Case& c : cases) {
    // Written anew for each case, because finish() has saved the previous one with all its keys
    // added.
    writeIni(std::string(kComplete) + "MaxArticleSize = " + c.given + "\n");
    EXPECT_EQ(load().maxArticleSize.value(), c.expected) << c.given;
    finish();
  }
}

TEST_F(SettingsTest, OrganizationIsAnAliasForOrganisation) {
  struct Case {
    const char* lines;
    const char* expected;
  } cases[] = {
      {"organization = Spelled With Z\n", "Spelled With Z"},
      {"Organisation = Own\norganization = Other\n", "Own"},
      {"Name = x\n", "(none)"},
  };
  for (const Case& c : cases) {
    writeIni(c.lines);
    Settings& s = load();
    EXPECT_EQ(s.organisation.value(), c.expected) << c.lines;
    EXPECT_EQ(s.organisation.state(), IniItem::kSet);
    finish();
    // The alias item is gone before the save: its line stays as it was and
    // nothing is added for it.
    std::string after = readFile(ini());
    std::string given = c.lines;
    // The search is case-sensitive and spelled with z, so the "Organisation" line that a save
    // writes is not counted.
    auto count = [](const std::string& text) {
      std::size_t n = 0;
      for (std::size_t at = 0; (at = text.find("organization", at)) != std::string::npos; ++at) ++n;
      return n;
    };
    EXPECT_EQ(count(after), count(given)) << c.lines;
  }
}

TEST_F(SettingsTest, DirectoriesDeriveFromBaseDir) {
  std::string root = home.path() + "Site/";
  for (const char* sub : {"spool/news", "spool/articles", "spool/mail", "spool/mqueue"}) {
    makeDir(root + sub);
  }
  // Separators may be written either way; the case of the path stays.
  std::string given = root + "spool\\news";
  // The value ends at the first blank, its backslash becomes a slash and a final slash is added,
  // giving root + "spool/news/".
  writeIni(std::string(kComplete) + "BaseDir = " + given + "   trailing words\n");
  Settings& s = load();
  EXPECT_EQ(s.baseDir.value(), root + "spool/news/");
  // The root lies two levels above BaseDir. The article, mail and queue directories are then found
  // below its spool directory, while the history directory is BaseDir itself.
  EXPECT_EQ(s.rootDir.value(), root);
  EXPECT_EQ(s.newsDir.value(), root + "spool/articles/");
  EXPECT_EQ(s.mailDir.value(), root + "spool/mail/");
  EXPECT_EQ(s.folders.value(), root + "spool/mail/");
  EXPECT_EQ(s.mailQueue.value(), root + "spool/mqueue/");
  EXPECT_EQ(s.histDir.value(), root + "spool/news/");
  EXPECT_EQ(s.baseDir.path("active"), root + "spool/news/active");
  // path() joins its parts as they stand, so a directory part has to bring its own slash.
  EXPECT_EQ(s.baseDir.path("newsbase/", "junk"), root + "spool/news/newsbase/junk");
}

TEST_F(SettingsTest, BaseDirThatDoesNotExistIsReportedAndKeptInTheFile) {
  const std::string wrong = home.path() + "nowhere";
  writeIni(std::string(kComplete) + "BaseDir = " + wrong + "\n");
  Settings& s = load();
  EXPECT_EQ(s.baseDir.state(), IniItem::kRejected);
  bool failed = false;
  EXPECT_EQ(validateOutput(s, &failed),
            "Invalid value for BaseDir in tavik.ini\n" + wrong + ": No such file or directory\n");
  EXPECT_TRUE(failed);
  finish();
  const std::string after = readFile(home.path() + "tavik.ini");
  // The rejected text goes back into the file as the user wrote it, so the faulty line can still
  // be found and corrected there.
  EXPECT_NE(after.find("BaseDir = " + wrong + "\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("RootDir = /\n"), std::string::npos) << "nothing derived from it";
}

TEST_F(SettingsTest, RawDefaultSavedForAnUnderivableDirectoryIsNotReported) {
  // What earlier runs wrote back for a derived directory that did not exist.
  writeIni(std::string(kComplete) + "MailQueue = spool/mqueue\nNewsDir = spool/articles/\n");
  Settings& s = load();
  bool failed = true;
  EXPECT_EQ(validateOutput(s, &failed), "");
  EXPECT_FALSE(failed);
  finish();
  const std::string after = readFile(home.path() + "tavik.ini");
  // The queue directory is saved as empty, so the raw default is not carried on from run to run.
  EXPECT_NE(after.find("MailQueue = \n"), std::string::npos) << after;
}

TEST_F(SettingsTest, DirectoryValueThatIsAFileGivesItsReason) {
  // The path exists but is a plain file, so the message must end with the system's text for that
  // case and not with "No such file or directory".
  writeFile(home.path() + "plain", "x");
  writeIni(std::string(kComplete) + "NewsDir = " + home.path() + "plain\n");
  Settings& s = load();
  bool failed = false;
  EXPECT_EQ(validateOutput(s, &failed), "Invalid value for NewsDir in tavik.ini\n" + home.path() +
                                            "plain: Not a directory\n");
  EXPECT_TRUE(failed);
}

TEST_F(SettingsTest, EmptyRequiredValueIsMissing) {
  // UserID is required and has nothing to be derived from, so its empty value is an error. The
  // empty Organisation falls back to "(none)" instead.
  writeIni("UserID = \nDomain = example.org\nNodeName = box\nEditor = vi\nSignature = s\n"
           "Organisation = \n");
  Settings& s = load();
  bool failed = false;
  EXPECT_EQ(validateOutput(s, &failed), "Cannot find UserID in tavik.ini\n");
  EXPECT_TRUE(failed);
  EXPECT_EQ(s.organisation.value(), "(none)") << "derived as when the line is missing";
  finish();
  // Written back as "UserID = ", it must fail the next check as well.
  bool again = false;
  EXPECT_EQ(validateOutput(load(), &again), "Cannot find UserID in tavik.ini\n");
  EXPECT_TRUE(again);
}

TEST_F(SettingsTest, ExplicitDirectoriesAreNotDerived) {
  makeDir(home.path() + "in");
  // The same directory is given without and with its final slash; both must load as the form with
  // the slash.
  writeIni(std::string(kComplete) + "NewsDir = " + home.path() + "in\nFolders = " + home.path() +
           "in/\n");
  Settings& s = load();
  EXPECT_EQ(s.newsDir.value(), home.path() + "in/");
  EXPECT_EQ(s.folders.value(), home.path() + "in/");
}

TEST_F(SettingsTest, LongDirectoryRoundTrips) {
  std::string deep = home.path();
  while (deep.size() < 230) deep += "directory-name/";
  // Each step adds 15 characters, so the loop stops soon after 230. A length this great would show
  // a buffer that is too short in either reading or writing.
  makeDir(deep);
  writeIni(std::string(kComplete) + "BaseDir = " + deep + "\n");
  ASSERT_EQ(load().baseDir.value(), deep);
  finish();
  EXPECT_EQ(load().baseDir.value(), deep) << "what was saved must load again";
  EXPECT_EQ(settings->baseDir.state(), IniItem::kSet);
}

TEST_F(SettingsTest, SaveKeepsCommentsAndUnknownLinesAndAddsMissingKeys) {
  std::string before =
      "# tavik settings\n"
      "[Identity]\n"
      "userid=jdoe\n"
      "Colour = blue\n"
      "\n"
      "Domain = example.org\n"
      "NodeName = box\n"
      "# Editor = not this\n"
      "Editor = vi\n"
      "Signature = sig.txt\n"
      "Name = first\n"
      "Name = second\n"
      "Home = " +
      home.path() + "\n";
  writeIni(before);
  load();
  finish();
  std::string after = readFile(ini());
  EXPECT_FALSE(fileExists(home.file("tavtemp.ini")));
  // Lines with a known key are rewritten with the key's own spelling and spacing, so "userid=jdoe"
  // becomes "UserID = jdoe". Comments, sections, blank lines and the unknown Colour stay as they
  // were. The last Name wins when loading, and both of its lines then receive "second".
  std::string expectedStart =
      "# tavik settings\n"
      "[Identity]\n"
      "UserID = jdoe\n"
      "Colour = blue\n"
      "\n"
      "Domain = example.org\n"
      "NodeName = box\n"
      "# Editor = not this\n"
      "Editor = vi\n"
      "Signature = sig.txt\n"
      "Name = second\n"
      "Name = second\n"
      "Home = " +
      home.path() + "\n";
  ASSERT_EQ(after.substr(0, expectedStart.size()), expectedStart);
  // The rest: every other key, once each, in table order.
  std::vector<std::string> keys;
  std::string appended = after.substr(expectedStart.size());
  // Each appended line must have its own line end. The key is the text before " = ", which is
  // present even when the value is empty.
  for (std::size_t at = 0; at < appended.size();) {
    std::size_t end = appended.find("\n", at);
    ASSERT_NE(end, std::string::npos);
    std::string line = appended.substr(at, end - at);
    keys.push_back(line.substr(0, line.find(" = ")));
    at = end + 1;
  }
  // The seven known keys already in the file, Home among them, are absent here because a key is
  // appended only when no line has it.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "RootDir",     "BaseDir",   "TempDir",        "NewsDir",       "MailDir",
                      "Folders",     "MailQueue", "HistDir",        "Organisation",  "NewsServer",
                      "ServerName",  "WordWrap",  "MaxArticleSize", "TabWidth",      "SwapOut",
                      "SnewsCompat", "QuoteMark", "MailExt",        "StartOfHeader", "MailCC",
                      "NewsCC",      "MailBCC",   "NewsBCC",        "NewsLog",       "MailLog",
                      "UnlabelledCharset", "ThreadBy",
                      "Mailbox",
                      "NntpServer",  "NntpPort",  "NntpTls",        "NntpCaFile",    "NntpAuthFile",
                      "FetchFirst",  "Sendmail",
                      "MailServer",  "MailProtocol", "MailPort",   "MailTls",       "MailCaFile",
                      "MailFolder",  "MailKeep",  "MailAuthFile"}));
  for (const char* line :
       {"\nTempDir = ./\n", "\nBaseDir = ", "\nOrganisation = (none)\n",
        "\nQuoteMark = > \n", "\nStartOfHeader = From \n", "\nMaxArticleSize = 32\n",
        "\nSnewsCompat = 1\n"}) {
    // The leading line feed ties each text to the start of a line. It would not match the very
    // first appended line, RootDir, which is therefore not in this list.
    EXPECT_NE(appended.find(line), std::string::npos) << line;
  }
  EXPECT_NE(after.find("\nBaseDir = " + home.path() + "\n"), std::string::npos);
  // The first and the last occurrence are the same, so UserID appears exactly once.
  EXPECT_EQ(after.find("UserID"), after.rfind("UserID"));

  // A second run changes nothing.
  load();
  finish();
  // The first save wrote out the defaults and derived values, so the second load finds each key
  // and has nothing to add or change.
  EXPECT_EQ(readFile(ini()), after);
}

TEST_F(SettingsTest, LastLineWithoutLineEndKeepsAppendedItemsApart) {
  writeIni(std::string(kComplete) + "# no line end here");
  load();
  finish();
  std::string after = readFile(ini());
  // The save must end the unfinished comment line before it appends. Otherwise RootDir would
  // become part of the comment and be lost at the next load.
  EXPECT_NE(after.find("# no line end here\nRootDir = "), std::string::npos) << after;
  load();
  EXPECT_EQ(settings->tabWidth.state(), IniItem::kSet) << "the appended items load again";
}

TEST_F(SettingsTest, OverLongLinesAreOneLine) {
  // If lines were read in pieces of limited size, the tail of one of these could pass for a line
  // of its own and set UserID or Editor.
  std::string longComment = "# " + std::string(600, 'c') + " UserID = evil";
  std::string longKnown = "QuoteMark = " + std::string(600, 'q') + "Editor = evil";
  writeIni(std::string(kComplete) + longComment + "\n" + std::string(700, '=') + "\n" + longKnown +
           "\n");
  Settings& s = load();
  EXPECT_EQ(s.userId.value(), "jdoe") << "the tail of a long line is not a line";
  EXPECT_EQ(s.editor.value(), "vi");
  // The value is cut to 64 characters, but the line it came from is still read to its end.
  EXPECT_EQ(s.quoteMark.value(), std::string(64, 'q'));
  finish();
  std::string after = readFile(ini());
  EXPECT_NE(after.find("\n" + longComment + "\n"), std::string::npos);
  EXPECT_NE(after.find("\n" + std::string(700, '=') + "\n"), std::string::npos);
  EXPECT_NE(after.find("\nQuoteMark = " + std::string(64, 'q') + "\n"), std::string::npos);
  EXPECT_EQ(after.find("Editor = evil"), std::string::npos) << "a replaced line goes whole";
}

TEST_F(SettingsTest, FailedSaveLeavesTheOldFile) {
  writeIni(kComplete);
  load();
  settings->name.set("changed");
  // A directory with the temporary file's name makes creating that file fail, so the save stops
  // before it reaches tavik.ini.
  makeDir(home.file("tavtemp.ini"));  // cannot be created as a file
  EXPECT_FALSE(settings->save());
  EXPECT_EQ(readFile(ini()), kComplete);
}

TEST_F(SettingsTest, SaveOnAFullDiskLeavesTheOldFile) {
  writeIni(kComplete);
  load();
  settings->name.set("changed");
  {
    // The inner block ends the fault before the file is read back, so the checks below see the
    // real contents.
    FaultyDisk disk(true, false);
    EXPECT_FALSE(settings->save());
  }
  EXPECT_EQ(readFile(ini()), kComplete);
  // The unfinished temporary file stays behind; what counts is that it did not replace tavik.ini.
  EXPECT_TRUE(fileExists(home.file("tavtemp.ini")));
  // The disk works again here, so destroying the settings would otherwise save the changed name
  // after all.
  settings->setSaveAtExit(false);
}

TEST_F(SettingsTest, ReadErrorDuringSaveLeavesTheOldFile) {
  writeIni(kComplete);
  load();
  settings->name.set("changed");
  {
    FaultyDisk disk(false, true);
    // Saving copies comments and unknown lines from the old file. A read error taken for its end
    // would drop the remaining lines, so the save has to fail instead.
    EXPECT_FALSE(settings->save());
  }
  EXPECT_EQ(readFile(ini()), kComplete);
  settings->setSaveAtExit(false);
}

TEST_F(SettingsTest, HomeComesFromTavikThenSnewsThenTheCurrentDirectory) {
  TempDir other;
  TempDir cwd;
  writeFile(other.file("tavik.ini"), kComplete);
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(cwd.path().c_str()), 0);
  // Built after chdir, because the last two rows ask for the current directory while the table is
  // being filled.
  struct Case {
    const char* name;
    std::optional<std::string> tavik;
    std::optional<std::string> snews;
    std::string expected;
  } cases[] = {
      {"TAVIK", home.path(), other.path(), home.path()},
      {"TAVIK without slash",
       "  " + home.path().substr(0, home.path().size() - 1),
       {},
       home.path()},
      {"TAVIK missing, SNEWS", home.path() + "nowhere", other.path(), other.path()},
      {"SNEWS alone", {}, other.path(), other.path()},
      {"neither", {}, {}, std::string(FileSystem::current().currentDirectory()) + "/"},
      {"both invalid", "/no/such/dir", "/no/such/either",
       std::string(FileSystem::current().currentDirectory()) + "/"},
  };
  for (const Case& c : cases) {
    // These override the fixture's variables for one case and restore them at the end of each
    // round.
    ScopedEnv t("TAVIK", c.tavik ? c.tavik->c_str() : nullptr);
    ScopedEnv n("SNEWS", c.snews ? c.snews->c_str() : nullptr);
    Settings& s = load();
    EXPECT_EQ(s.home.value(), c.expected) << c.name;
    EXPECT_EQ(s.iniPath(), c.expected + "tavik.ini") << c.name;
    // Several cases share the file in other; without this, finish() would rewrite it between them.
    s.setSaveAtExit(false);
    finish();
  }
  // The working directory belongs to the whole process and must be left before the destructor of
  // cwd runs.
  ASSERT_EQ(::chdir(old), 0);
}

// The items on their own.

TEST(IniItemTest, RegistryKeepsConstructionOrderAndForgetsDestroyedItems) {
  // Items enter themselves in the list when built and leave it when destroyed, so the list is
  // declared first and outlives them.
  IniItemList list;
  auto a = std::make_unique<intIniItem>("A", 1, &list);
  auto b = std::make_unique<intIniItem>("B", 2, &list);
  intIniItem c("C", 3, &list);
  ASSERT_EQ(list, (IniItemList{a.get(), b.get(), &c}));
  a.reset();
  EXPECT_EQ(list, (IniItemList{b.get(), &c}));
  // The lookup ignores case: "c" finds the item with the key "C".
  EXPECT_EQ(findIniItem(list, "c"), &c);
  EXPECT_EQ(findIniItem(list, "A"), nullptr);
}

TEST(IniItemTest, SetKeepsAnEarlierValueWhenANewOneIsRejected) {
  IniItemList list;
  intIniItem item("Count", 5, &list);
  // A rejection shows in the state only while no good value has been given. After "7" is accepted,
  // the failed "none" changes neither state nor value.
  EXPECT_FALSE(item.set("many"));
  EXPECT_EQ(item.state(), IniItem::kRejected);
  EXPECT_TRUE(item.set("7"));
  EXPECT_EQ(item.state(), IniItem::kSet);
  EXPECT_FALSE(item.set("none"));
  EXPECT_EQ(item.state(), IniItem::kSet);
  EXPECT_EQ(item.value(), 7);
  EXPECT_EQ(item.valueText(), "7");
}

TEST(IniItemTest, IntItemsReadOneDecimalNumber) {
  // Leading blanks and a sign are allowed, and text after the digits is ignored. Numbers beyond 16
  // bits stop at the nearest end of the range, so 40000 gives 32767 and does not wrap.
  struct Case {
    const char* text;
    bool ok;
    int16_t value;
  } cases[] = {{"12", true, 12},       {"  -3", true, -3},
               {"8 columns", true, 8}, {"", false, 0},
               {"x1", false, 0},       {"+4", true, 4},
               {"40000", true, 32767}, {"-99999999999999999999", true, -32768}};
  for (const Case& c : cases) {
    IniItemList list;
    intIniItem item("N", 0, &list);
    EXPECT_EQ(item.set(c.text), c.ok) << c.text;
    EXPECT_EQ(item.value(), c.value) << c.text;
  }
}

TEST(IniItemTest, WriteFormatsKeyAndValueAndMarksTheItemWritten) {
  TempDir dir;
  IniItemList list;
  StringIniItem item("Quote", 4, "> ", &list);
  std::unique_ptr<File> file = File::open(dir.file("out"), "w");
  EXPECT_TRUE(item.write(*file));
  // The item held just its default until now; writing it counts as setting it.
  EXPECT_EQ(item.state(), IniItem::kSet);
  // Closing the file first puts anything still buffered on disk before it is read back.
  file.reset();
  // An item written on its own ends its line with CR LF, whereas a file saved by Settings holds
  // line feeds alone.
  EXPECT_EQ(readFile(dir.file("out")), "Quote = > \r\n");
}

TEST(IniItemTest, ReadEnvironmentUpperCasesTheKeyAndSkipsLeadingBlanks) {
  IniItemList list;
  StringIniItem item("tavikTestValue", 10, "default", &list);
  {
    // The inner block restores the variable before the second ScopedEnv remembers its value.
    ScopedEnv env("TAVIKTESTVALUE", nullptr);
    EXPECT_FALSE(item.readEnvironment());
    EXPECT_EQ(item.state(), IniItem::kNotSet);
  }
  ScopedEnv env("TAVIKTESTVALUE", " \t from env");
  EXPECT_TRUE(item.readEnvironment());
  EXPECT_EQ(item.value(), "from env");
}

TEST(IniItemTest, DirectoriesMustExistAndAreNormalised) {
  TempDir dir;
  makeDir(dir.file("Sub Dir"));
  makeDir(dir.file("sub"));
  // A path ends at the first blank or control character, so "Sub Dir" is looked up as "Sub", which
  // does not exist. "SUB" must not match "sub". Empty text becomes "/" here, at the level of the
  // single item.
  struct Case {
    std::string text;
    bool ok;
    std::string value;
  } cases[] = {
      {dir.file("sub"), true, dir.file("sub/")},
      {dir.file("sub/"), true, dir.file("sub/")},
      {dir.file("sub\\"), true, dir.file("sub/")},
      {dir.file("sub") + "\tcomment", true, dir.file("sub/")},
      {dir.file("sub") + "\r\n", true, dir.file("sub/")},
      {dir.file("Sub Dir"), false, ""},
      {dir.file("SUB"), false, ""},
      {dir.file("missing"), false, ""},
      {"", true, "/"},
  };
  for (const Case& c : cases) {
    IniItemList list;
    DirIniItem item("D", "", &list);
    EXPECT_EQ(item.set(c.text), c.ok) << c.text;
    EXPECT_EQ(item.value(), c.value) << c.text;
  }
}

TEST(IniItemTest, ColorSetsAreEightBytes) {
  // Brackets, commas, semicolons, dashes, dots and slashes all separate numbers, so the dash in
  // "4-5" is no minus sign. Exactly eight numbers are needed, each at most 255.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"1 2 3 4 5 6 7 255", true},  {"(1,2;3 4-5 6.7/8)", true}, {"1 2 3 4 5 6 7", false},
               {"1 2 3 4 5 6 7 256", false}, {"1 2 3 x 5 6 7 8", false},  {"", false}};
  for (const Case& c : cases) {
    IniItemList list;
    // Filled with nines so that a partial write shows: "1 2 3 x 5 6 7 8" must not leave 1 2 3
    // behind.
    uint8_t colors[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    ColorSetRefIniItem item("ColorDefault", colors, &list);
    EXPECT_EQ(item.set(c.text), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(item.valueText(), "9 9 9 9 9 9 9 9") << "a failed set changes nothing: " << c.text;
    }
  }
  IniItemList list;
  uint8_t colors[8] = {};
  // The item works on the caller's array instead of a copy, so colors must outlive it and receives
  // the new values directly.
  ColorSetRefIniItem item("ColorDefault", colors, &list);
  ASSERT_TRUE(item.set("(1,2;3 4-5 6.7/8)"));
  EXPECT_EQ(item.valueText(), "1 2 3 4 5 6 7 8");
  EXPECT_EQ(colors[7], 8);
}

TEST(IniItemTest, ParseIniLine) {
  // Blanks before the key stay part of it, which is why an indented line matches no item. Blanks
  // around the equals sign are dropped, those at the end of the value are kept, and reading stops
  // at the first line feed. An empty key is still a valid line.
  struct Case {
    const char* line;
    bool ok;
    const char* key;
    const char* value;
  } cases[] = {
      {"Key = value\n", true, "Key", "value"}, {"Key\t=\tvalue  \n", true, "Key", "value  "},
      {"  Key=v", true, "  Key", "v"},         {"#Key = v", false, "", ""},
      {"no equals\n", false, "", ""},          {"=v", true, "", "v"},
      {"K = v\nmore", true, "K", "v"},
  };
  for (const Case& c : cases) {
    std::string_view key;
    std::string_view value;
    EXPECT_EQ(parseIniLine(c.line, &key, &value), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(key, c.key) << c.line;
      EXPECT_EQ(value, c.value) << c.line;
    }
  }
}

}  // namespace
}  // namespace tavik

namespace tavik {
namespace {

// A directory never set is saved as "Home = "; read back it must stay unset
// rather than turn into the root directory.
TEST_F(SettingsTest, EmptyDirectorySavedAndReadBackStaysUnset) {
  // These lines have no Home key, so the save appends it with an empty value.
  writeIni(kComplete);
  load();
  finish();
  ASSERT_NE(readFile(ini()).find("Home = \n"), std::string::npos);
  Settings& again = load();
  // homeDir is the item behind the Home key; home is the installation directory found through the
  // environment. A single directory item turns empty text into "/", so loading has to treat an
  // empty value as not set.
  EXPECT_EQ(again.homeDir.value(), "");
  EXPECT_EQ(again.homeDir.state(), IniItem::kNotSet);
}

}  // namespace
}  // namespace tavik
