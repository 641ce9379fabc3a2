// The "News Groups" window while the list grows: a folder created in the
// session gets a row, and the selection, the moves and the commands that
// act on the selected group stay with the group the user chose.

#include <string>

#include "tests/reader_app/compose_fixture.h"

namespace tavik::testing {
namespace {

class GroupWindowTest : public ComposeTest {
 protected:
  explicit GroupWindowTest(int rows = 25) : ComposeTest(80, rows), rows_(rows) {}
  // comp.x, junk, misc.test; opens comp.x's article and saves it into the
  // new folder "kept", listed first, then goes back to the group list.
  void saveIntoNewFolder() {
    term().key(kKeyEnter);
    term().key(kKeyEnter);
    term().key(keyOf("^S"));
    term().type("kept");
    term().key(kKeyEnter);
    term().key(kKeyEnter);  // "~Yes": create it
    term().key(kKeyEsc);    // the article
    term().key(kKeyEsc);    // the thread list
  }
  std::string selectedName() {
    NewsGroup* selected = groupList().at(groupList().selected());
    return selected != nullptr ? selected->name() : "";
  }
  // The name on the row the list highlights (its arrow in column 0 of the
  // list's frame), "" when no row is.
  std::string highlightedName() {
    for (int y = 0; y < rows_; ++y) {
      if (term().character(0, y) != 0x1a) continue;
      std::string text = row(y, 11, 20);
      return text.substr(0, text.find_first_of(" \xb3"));
    }
    return "";
  }

 private:
  int rows_;
};

TEST_F(GroupWindowTest, FolderCreatedInTheSessionKeepsTheSelectionAndTheWindowGrows) {
  makeNews();
  startApp();
  saveIntoNewFolder();
  run();
  ASSERT_NE(group("Mail-kept"), nullptr);
  EXPECT_EQ(selectedName(), "comp.x");
  EXPECT_EQ(highlightedName(), "comp.x") << screen();
  // Every group has its row: the frame moved down by one.
  for (const char* name : {"Mail-kept", "junk", "misc.test", "comp.x"}) {
    EXPECT_NE(rowWith(name), -1) << name << "\n" << screen();
  }
  EXPECT_EQ(rowWith("misc.test"), rowWith("Mail-kept") + 3) << screen();
  EXPECT_EQ(row(rowWith("misc.test") + 1).find("\xc0"), 0u) << "the frame's bottom line\n" << screen();
}

struct MoveCase {
  const char* name;
  uint16_t key;
  const char* selected;
};

class GroupWindowMoveTest : public GroupWindowTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(GroupWindowMoveTest, MovesReachEveryGroupAfterTheFolderWasAdded) {
  makeNews();
  startApp();
  saveIntoNewFolder();
  term().key(GetParam().key);
  run();
  EXPECT_EQ(selectedName(), GetParam().selected);
  EXPECT_EQ(highlightedName(), GetParam().selected) << screen();
}

INSTANTIATE_TEST_SUITE_P(Keys, GroupWindowMoveTest,
                         ::testing::Values(MoveCase{"Down", kKeyDown, "junk"},
                                           MoveCase{"End", kKeyEnd, "misc.test"},
                                           MoveCase{"Up", kKeyUp, "Mail-kept"},
                                           MoveCase{"Home", kKeyHome, "Mail-kept"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three rows for four groups: the window cannot grow, and the list scrolls
// to the groups below.
class ShortScreenGroupWindowTest : public GroupWindowTest {
 protected:
  ShortScreenGroupWindowTest() : GroupWindowTest(7) {}
};

TEST_F(ShortScreenGroupWindowTest, EndAndPgDnScrollToTheGroupsBelowTheWindow) {
  makeNews();
  startApp();
  saveIntoNewFolder();
  std::string atEnd;
  term().key(kKeyEnd);
  term().then([&] { atEnd = highlightedName(); });
  term().key(kKeyHome);
  term().key(kKeyPgDn);
  run();
  EXPECT_EQ(atEnd, "misc.test");
  // PgDn selects the row that was last on the window and scrolls it up.
  EXPECT_EQ(highlightedName(), "junk") << screen();
  EXPECT_NE(rowWith("misc.test"), -1) << screen();
  EXPECT_EQ(rowWith("Mail-kept"), -1) << screen();
}

TEST_F(GroupWindowTest, NewThreadAfterTheFolderWasAddedAddressesTheSelectedGroup) {
  makeNews();
  editorScript("printf 'Hello.\\n' >> \"$1\"\n");
  startApp();
  saveIntoNewFolder();
  term().key(kKeyEnd);  // misc.test
  std::string header;
  term().key(keyOf("AltB"));
  term().key(kKeyEnter);  // the quote dialog
  term().then([&] { header = screen(); });
  term().key(kKeyEsc);
  run();
  std::size_t at = header.find("Groups:");
  ASSERT_NE(at, std::string::npos) << header;
  EXPECT_EQ(header.compare(header.find_first_not_of(' ', at + 7), 10, "misc.test "), 0) << header;
}

}  // namespace
}  // namespace tavik::testing
