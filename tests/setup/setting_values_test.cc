/*
 * Checks the rules a setting's text must meet before it is stored, and the form in which
 * directories are written. checkSettingValue picks its rules by the kind of item and, for some
 * keys, by the key itself, and returns an empty string or the message to show. directoryText only
 * reshapes a path and refuses nothing.
 */
#include "setup/setting_values.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(CheckSettingValue, RefusesWhatLoadingWouldCutOrMisread) {
  const std::string kNotUser =
      "Value for UserID is not a user name: letters, digits, \".\", \"_\" and \"-\", not "
      "beginning with \".\" or \"-\"";
  auto kNotHost = [](const std::string& key) {
    return "Value for " + key +
           " is not a host or domain name: letters, digits and \"-\" in parts separated by "
           "single dots";
  };
  // The items are declared before the table because its rows hold references to them. The number
  // given to a string item is its longest text, so UserID takes 8 characters and refuses 9.
  IniItemList list;
  StringIniItem userId("UserID", 8, "", &list);
  StringIniItem name("Name", 64, "", &list);
  DirIniItem baseDir("BaseDir", "", &list);
  intIniItem tabWidth("TabWidth", 8, &list);
  StringIniItem domain("Domain", 64, "", &list);
  StringIniItem nodeName("NodeName", 20, "", &list);
  StringIniItem editor("Editor", 64, "", &list);
  // Rows probe both sides of each limit. A directory of 255 characters passes and 256 fails;
  // numbers must fit 16 bits. A line break in Name would put a second setting into the file.
  // Sixty-four letters fit the size of Domain, but a host name part may have at most 63, so the
  // host message appears. Name may be empty while UserID, Domain and Editor may not.
  struct Case {
    const IniItem& item;
    std::string text;
    std::string message;
  } cases[] = {
      {userId, "jdoe", ""},
      {userId, "12345678", ""},
      {userId, "123456789", "Value for UserID is longer than 8 characters"},
      {name, "", ""},
      {name, "J. Doe\nBaseDir = /etc", "Value for Name contains control characters"},
      {name, "J. Doe\r", "Value for Name contains control characters"},
      {baseDir, "/no/such/dir/yet", ""},
      {baseDir, "c:\\news", ""},
      {baseDir, "", "Directory for BaseDir is empty"},
      {baseDir, "/my news", "Directory for BaseDir contains blanks"},
      {baseDir, "/" + std::string(254, 'd'), ""},
      {baseDir, "/" + std::string(255, 'd'), "Directory for BaseDir is longer than 255 characters"},
      {tabWidth, "4", ""},
      {tabWidth, "-32768", ""},
      {tabWidth, "32768", "Value for TabWidth is not a number from -32768 to 32767"},
      {tabWidth, "four", "Value for TabWidth is not a number from -32768 to 32767"},
      {tabWidth, "4x", "Value for TabWidth is not a number from -32768 to 32767"},
      {tabWidth, "", "Value for TabWidth is not a number from -32768 to 32767"},
      {userId, "j.doe_2", ""},
      {userId, "", "A value for UserID is needed"},
      {userId, ".hidden", kNotUser},
      {userId, "-x", kNotUser},
      {userId, "j doe", kNotUser},
      {userId, "j@doe", kNotUser},
      {userId, "j/doe", kNotUser},
      {domain, "example.org", ""},
      {domain, "localdomain", ""},
      {domain, "a-1.Example.ORG", ""},
      {domain, "", "A value for Domain is needed"},
      {domain, "example..org", kNotHost("Domain")},
      {domain, ".example.org", kNotHost("Domain")},
      {domain, "example.org.", kNotHost("Domain")},
      {domain, "-example.org", kNotHost("Domain")},
      {domain, "example-.org", kNotHost("Domain")},
      {domain, "exa_mple.org", kNotHost("Domain")},
      {domain, std::string(64, 'a'), kNotHost("Domain")},
      {nodeName, "node1", ""},
      {nodeName, "my host", kNotHost("NodeName")},
      {editor, "", "A value for Editor is needed"},
      {editor, "vi -c 'set tw=72'", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkSettingValue(c.item, c.text), c.message) << c.item.key() << " " << c.text;
  }
}

// A slash is added only where none ends the path, and the case of letters is kept.
TEST(DirectoryText, EndsInOneSlashWithSlashSeparators) {
  EXPECT_EQ(directoryText("spool\\news"), "spool/news/");
  EXPECT_EQ(directoryText("/Spool/News/"), "/Spool/News/");
}

}  // namespace
}  // namespace tavik
