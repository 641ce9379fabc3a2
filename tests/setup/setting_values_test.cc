#include "setup/setting_values.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(CheckSettingValue, RefusesWhatLoadingWouldCutOrMisread) {
  IniItemList list;
  StringIniItem userId("UserID", 8, "", &list);
  StringIniItem name("Name", 64, "", &list);
  DirIniItem baseDir("BaseDir", "", &list);
  intIniItem tabWidth("TabWidth", 8, &list);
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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkSettingValue(c.item, c.text), c.message) << c.item.key() << " " << c.text;
  }
}

TEST(DirectoryText, EndsInOneSlashWithSlashSeparators) {
  EXPECT_EQ(directoryText("spool\\news"), "spool/news/");
  EXPECT_EQ(directoryText("/Spool/News/"), "/Spool/News/");
}

}  // namespace
}  // namespace tavik
