#include "setup/group_name.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(CheckGroupName, AcceptsWhatTheActiveFileCanHold) {
  for (const char* name : {"comp.lang.c", "comp.lang.c++", "alt.Binaries.X", "a",
                           "de.comp.lang.\xe4hnlich"}) {
    EXPECT_EQ(checkGroupName(name), "") << name;
  }
  EXPECT_EQ(checkGroupName(std::string(60, 'g')), "");
}

TEST(CheckGroupName, RefusesNamesThatWouldBreakTheLine) {
  struct Case {
    std::string name;
    std::string message;
  } cases[] = {
      {"", "A group name cannot be empty"},
      {"comp lang", "Group name comp lang contains blanks"},
      {"comp\tlang", "Group name comp?lang contains control characters"},
      {"comp.lang\r", "Group name comp.lang? contains control characters"},
      {"comp\nlang", "Group name comp?lang contains control characters"},
      {"comp\x7f", "Group name comp? contains control characters"},
      {"comp/lang", "Group name comp/lang contains \"/\""},
      {std::string(61, 'g'), "Group name " + std::string(61, 'g') + " is longer than 60 characters"},
  };
  for (const Case& c : cases) EXPECT_EQ(checkGroupName(c.name), c.message);
}

TEST(ChooseGroupFileName, TakesLowerCaseLettersAndDigitsUpToEight) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"comp.lang.c", "complang"},   {"misc.misc", "miscmisc"},   {"rec.humor", "rechumor"},
      {"Alt.Test", "alttest"},       {"a.b", "ab"},               {"de.comp.\xe4.x11", "decompx1"},
      {"+++", "group"},              {"junk", "junk"},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseGroupFileName(c.name, {}), c.file) << c.name;
}

TEST(ChooseGroupFileName, NumbersAwayFromTakenNames) {
  std::set<std::string> taken = {"complang"};
  EXPECT_EQ(chooseGroupFileName("comp.lang.c++", taken), "complan1");
  for (int i = 1; i <= 9; ++i) taken.insert("complan" + std::to_string(i));
  EXPECT_EQ(chooseGroupFileName("comp.lang.clos", taken), "compla10");
  EXPECT_EQ(chooseGroupFileName("ab", {"ab", "ab1"}), "ab2");
}

}  // namespace
}  // namespace tavik
