/*
 * Checks how a newsgroup name typed by a user is accepted or refused, and how a short file name is
 * made from it. The first function returns an empty string for a good name and the whole message
 * for a bad one, so both outcomes are compared as text. The second takes the set of names in use
 * and must return one outside it.
 */
#include "setup/group_name.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

TEST(CheckGroupName, AcceptsWhatServersCarry) {
  for (const char* name : {"comp.lang.c", "comp.lang.c++", "alt.binaries.x-files", "a", "de.comp.lang_2", "junk",
                           "Comp.Lang.C", "de.comp.\xc3\xa4hnlich", "comp/lang", "comp..lang", "control.cancel"}) {
    EXPECT_EQ(checkGroupName(name), "") << name;
  }
  // Sixty characters is the longest name accepted; the next test refuses 61.
  EXPECT_EQ(checkGroupName(std::string(60, 'g')), "");
}

TEST(CheckGroupName, RefusesOtherNamesSayingWhy) {
  // Opens with the closing quote, so each case supplies just the character that is refused. A tab
  // counts as a blank and is shown raw, while other control characters are shown escaped, as \x0d.
  const std::string kPattern = "\", which a news server reads as a pattern";
  struct Case {
    std::string name;
    std::string message;
  } cases[] = {
      {"", "A group name cannot be empty"},
      {"comp lang", "Group name comp lang contains blanks"},
      {"comp\tlang", "Group name comp\tlang contains blanks"},
      {"comp.lang\r", "Group name comp.lang\\x0d contains control characters"},
      {"comp\x1b[2J", "Group name comp\\x1b[2J contains control characters"},
      {"comp\x7f", "Group name comp\\x7f contains control characters"},
      {"comp.*", "Group name comp.* contains \"*" + kPattern},
      {"comp.?", "Group name comp.? contains \"?" + kPattern},
      {"comp.[ab]", "Group name comp.[ab] contains \"[" + kPattern},
      {"!comp", "Group name !comp contains \"!" + kPattern},
      {"a,b", "Group name a,b contains \"," + kPattern},
      {"a\\b", "Group name a\\b contains \"\\" + kPattern},
      {std::string(61, 'g'), "Group name " + std::string(61, 'g') + " is longer than 60 characters"},
  };
  for (const Case& c : cases) EXPECT_EQ(checkGroupName(c.name), c.message) << c.name;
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
  // Characters other than ASCII letters and digits drop out before the cut to eight:
  // de.comp.\xe4.x11 leaves decompx11, then decompx1. If nothing is left, the name is group.
  for (const Case& c : cases) EXPECT_EQ(chooseGroupFileName(c.name, {}), c.file) << c.name;
}

TEST(ChooseGroupFileName, NumbersAwayFromTakenNames) {
  std::set<std::string> taken = {"complang"};
  EXPECT_EQ(chooseGroupFileName("comp.lang.c++", taken), "complan1");
  for (int i = 1; i <= 9; ++i) taken.insert("complan" + std::to_string(i));
  // The number takes the place of the last letters when the name is full: complang and complan1 to
  // complan9 are taken, so two digits leave room for compla. A short name such as ab keeps its
  // letters.
  EXPECT_EQ(chooseGroupFileName("comp.lang.clos", taken), "compla10");
  EXPECT_EQ(chooseGroupFileName("ab", {"ab", "ab1"}), "ab2");
}

}  // namespace
}  // namespace tavik
