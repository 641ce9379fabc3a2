// Aliases from "tavik.ali": names and their values over several lines,
// expansion through nested aliases, loops that end, and bad files.

#include "reader/alias_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

using Words = std::vector<std::string>;

// Each test gets a new fixture, but two loads within one test go to the same list. The tests of
// invalid and missing files use that to see what becomes of entries loaded earlier.
class AliasTest : public ::testing::Test {
 protected:
  AliasList::LoadResult load(const std::string& text) {
    writeFile(dir.file("tavik.ali"), text);
    return aliases.load(dir.file("tavik.ali"));
  }
  Words expanded(const std::string& word) {
    Words out;
    aliases.expand(word, out);
    return out;
  }
  TempDir dir;
  AliasList aliases;
};

TEST_F(AliasTest, ValuesOnFollowingLinesBelongToTheAliasAbove) {
  // A name stands apart from its colon, while a value may touch it, as in ":d@h". The tabbed line
  // goes on with friends, and its \r must not end up in c@h.
  ASSERT_EQ(load("friends : a@h b@h\n\tc@h\r\nteam :d@h\n"), AliasList::kLoaded);
  ASSERT_EQ(aliases.entries().size(), 2u);
  EXPECT_EQ(aliases.entries()[0].aliasValues, (Words{"a@h", "b@h", "c@h"}));
  // Names match in either case, and a word that is no alias comes back as itself.
  EXPECT_EQ(expanded("FRIENDS"), (Words{"a@h", "b@h", "c@h"}));
  EXPECT_EQ(expanded("Team"), Words{"d@h"});
  EXPECT_EQ(expanded("nobody@h"), Words{"nobody@h"});
}

TEST_F(AliasTest, NestedAliasExpandsAndALoopEndsWithTheNameAsAnAddress) {
  ASSERT_EQ(load("one : first@h two\ntwo : second@h one\nself : self\n"), AliasList::kLoaded);
  // Traced: one gives first@h, then two gives second@h and meets one again, which is still being
  // expanded and so stays as a plain word.
  EXPECT_EQ(expanded("one"), (Words{"first@h", "second@h", "one"}));
  EXPECT_EQ(expanded("two"), (Words{"second@h", "first@h", "two"}));
  EXPECT_EQ(expanded("self"), Words{"self"});
  // A mark left set would make the next expansion of that alias return just its name.
  for (const AliasEntry& entry : aliases.entries()) EXPECT_FALSE(entry.expanding);
}

TEST_F(AliasTest, FirstOfTwoEntriesWithOneNameIsUsed) {
  ASSERT_EQ(load("x : a@h\nX : b@h\n"), AliasList::kLoaded);
  EXPECT_EQ(expanded("x"), Words{"a@h"});
}

TEST_F(AliasTest, ValueBeforeAnyNameIsAnInvalidFileAndLeavesNoAliases) {
  ASSERT_EQ(load("x : a@h\n"), AliasList::kLoaded);
  // "friends:" ends in the colon, so it is a value, not a name.
  EXPECT_EQ(load("friends: a@h\n"), AliasList::kInvalid);
  // An invalid file also drops x from the load before, whereas a missing file leaves the list as
  // it was.
  EXPECT_TRUE(aliases.entries().empty());
}

TEST_F(AliasTest, MissingFileKeepsTheAliasesLoaded) {
  ASSERT_EQ(load("x : a@h\n"), AliasList::kLoaded);
  EXPECT_EQ(aliases.load(dir.file("absent.ali")), AliasList::kMissing);
  EXPECT_EQ(expanded("x"), Words{"a@h"});
}

TEST_F(AliasTest, WordsLongerThanFiftyCharactersGoOnAsTheNextWord) {
  std::string longValue(60, 'v');
  // 60 characters split into 50 and 10, and none are lost.
  ASSERT_EQ(load("x : " + longValue + "\n"), AliasList::kLoaded);
  EXPECT_EQ(aliases.entries()[0].aliasValues, (Words{std::string(50, 'v'), std::string(10, 'v')}));
}

}  // namespace
}  // namespace tavik::testing
