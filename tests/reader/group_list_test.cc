// The group list from the active file, and the read list written and read.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "reader/group_list.h"
#include "tests/reader/reader_fixture.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// Checks how the reader builds its group list from the active file and how the read list carries
// marks from one load to the next. The tests prepare the files first; loadGroups then builds the
// list and applies the read list if there is one. Marks set on a group reach the disk through
// writeReadList, and another loadGroups brings them back. A bad active file ends the process, so
// those tests only start the reader and call createGroupList inside a death test.
class GroupListTest : public ReaderFixture {
 protected:
  // makeBase comes first because the active file it leaves is replaced here. In a line such as
  // "a.one a 10 20" the numbers are exclusive at the low end: the group holds articles 11 to 20.
  void withActive(const std::string& active) {
    makeBase({});
    writeFile(base().baseDir() + "active", active);
  }
  // The group belongs to the current list, so a reference is fetched again after another
  // loadGroups.
  NewsGroup& group(const std::string& name) {
    NewsGroup* found = state().groupList()->find(name);
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
};

TEST_F(GroupListTest, GroupsFollowTheActiveFileWithZeroCounts) {
  makeBase({{"misc.test", "misc"}, {"comp.lang.c", "c"}});
  loadGroups();
  GroupList& list = *state().groupList();
  // Two groups were asked for, but the base also has junk, which stands first in its active file.
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.at(0)->name(), "junk");
  EXPECT_EQ(list.at(1)->name(), "misc.test");
  EXPECT_EQ(list.at(2)->name(), "comp.lang.c");
  EXPECT_EQ(list.at(2)->file(), "c");
  EXPECT_EQ(list.at(1)->unread(), 0);
  EXPECT_EQ(list.at(1)->count(), 0);
  // The first ten columns are for the two counts, left blank when they are zero; with the nine
  // letters of the name the width is 19.
  EXPECT_EQ(list.itemText(1), "          misc.test");
  EXPECT_EQ(list.itemWidth(1), 19);
  EXPECT_EQ(list.find("Misc.Test"), nullptr) << "names are compared exactly";
}

TEST_F(GroupListTest, CtrlZEndsAndNulLinesAreSkipped) {
  // The NUL is added as a std::string of length 1, since a NUL inside the literal would end it
  // early. The literal is also split after \x1a, because the c of "c.three" is a hex digit and
  // would be read as part of the escape.
  withActive(std::string("a.one a 0 3\r\n") + std::string(1, '\0') + " junk\r\nb.two b 2 4\r\n\x1a" +
             "c.three c 0 1\r\n");
  loadGroups();
  ASSERT_EQ(state().groupList()->count(), 2);
  EXPECT_EQ(group("b.two").unread(), 2);
}

TEST_F(GroupListTest, FileNameSharedByTwoGroupsStopsWithItsLineNumber) {
  withActive("a.one a 0 3\r\nb.two b 0 2\r\nc.three a 0 1\r\n");
  startReader();
  // EXPECT_EXIT runs the call in a child process, so the exit ends the child and the test goes on.
  EXPECT_EXIT(state().createGroupList(), ::testing::ExitedWithCode(1), "active file corrupt at line 2");
}

TEST_F(GroupListTest, BlankOrBackwardsLineStopsWithItsLineNumber) {
  withActive("a.one a 0 3\r\nb.two b 0 2\r\n\r\nc c 0 1\r\n");
  startReader();
  EXPECT_EXIT(state().createGroupList(), ::testing::ExitedWithCode(1), "active file corrupt at line 2");
  withActive("a.one a 0 3\r\nb.two b 9 2\r\n");
  startReader();
  EXPECT_EXIT(state().createGroupList(), ::testing::ExitedWithCode(1), "active file corrupt at line 1");
}

TEST_F(GroupListTest, MissingActiveFileIsFatal) {
  // makeBase leaves an active file behind, so it has to be removed before the reader starts.
  makeBase({});
  ::unlink((base().baseDir() + "active").c_str());
  startReader();
  EXPECT_EXIT(state().createGroupList(), ::testing::ExitedWithCode(1), "cannot open .*active");
}

TEST_F(GroupListTest, MailGroupsComeFirst) {
  withActive("a.one a 0 3\r\n");
  startReader();
  // The callback adds its groups before those of the active file, which puts the mail group at
  // position 0.
  state().createGroupList([this](GroupList& list) {
    list.append(new NewsGroup(state(), "Mail-tester tester 0 20", 0));
  });
  ASSERT_EQ(state().groupList()->count(), 2);
  EXPECT_EQ(state().groupList()->at(0)->name(), "Mail-tester");
}

TEST_F(GroupListTest, InsertingKeepsTheSelectedGroup) {
  withActive("a.one a 0 3\r\nb.two b 0 2\r\n");
  loadGroups();
  GroupList& list = *state().groupList();
  ASSERT_TRUE(list.select(1));
  // b.two moves from position 1 to 2, and the selection has to move with it, or it would end up on
  // a.one.
  ASSERT_TRUE(list.insertAt(new NewsGroup(state(), "Mail-new new 0 20", 0), 0));
  EXPECT_EQ(list.selected(), 2);
  EXPECT_EQ(list.at(list.selected())->name(), "b.two");
}

TEST_F(GroupListTest, ReadListLayoutBreaksAfterEveryTenNumbers) {
  withActive("a.one a 0 25\r\nb.two b 0 0\r\nc.three c 100 103\r\n");
  loadGroups();
  NewsGroup& a = group("a.one");
  for (int32_t n = 1; n <= 12; ++n) a.setBits(n, kReadFlag);
  // Killed and deleted articles are written just like read ones. With 1 to 12 that makes thirteen
  // numbers, so ten go on the first line and 11, 12 and 20 on the continuation.
  a.setBits(20, kKilledFlag);
  group("c.three").setBits(102, kDeletedFlag);
  EXPECT_EQ(state().groupList()->writeReadList(), "");
  EXPECT_EQ(readFile(readListPath()),
            "a.one 1 2 3 4 5 6 7 8 9 10 \\ \r\n11 12 20 \r\n"
            "b.two \r\n"
            "c.three 102 \r\n");
  // A write that succeeds clears the modified mark and leaves no temporary file behind.
  EXPECT_FALSE(a.modified());
  EXPECT_FALSE(fileExists(base().baseDir() + "tavik.tmp"));
}

// An entry longer than the pieces it is written in comes out whole, its
// numbers and line breaks where a short one has them.
TEST_F(GroupListTest, LongEntryIsWrittenWhole) {
  withActive("a.one a 0 30000\r\nb.two b 0 3\r\n");
  loadGroups();
  std::string expected = "a.one ";
  int written = 0;
  // Every second article is marked, 15000 in all. As that is a multiple of ten, the entry ends
  // with a break after 29999 and then an empty continuation line.
  for (int32_t n = 1; n <= 30000; n += 2) {
    group("a.one").setBits(n, kReadFlag);
    expected += std::to_string(n) + " ";
    if (++written % 10 == 0) expected += "\\ \r\n";
  }
  expected += "\r\nb.two \r\n";
  ASSERT_EQ(state().groupList()->writeReadList(), "");
  EXPECT_EQ(readFile(readListPath()), expected);
  loadGroups();
  EXPECT_EQ(group("a.one").unread(), 15000);
  EXPECT_EQ(group("a.one").flags(29999), kReadFlag);
  EXPECT_EQ(group("a.one").flags(30000), 0);
}

// Runs of unmarked articles are passed over eight at a time: the marks
// either side of a run, and at both ends of the group, all come out.
TEST_F(GroupListTest, ReadListKeepsMarksAroundLongUnmarkedRuns) {
  struct Case {
    const char* active;
    std::vector<int32_t> marks;
  };
  // In the first case the marks sit at both sides of the steps of eight: 8 and 9, 16 and 17, 64
  // and 65. In the second the group starts at article 4, so the steps are 4 to 11 and 12 to 19.
  // The third group is shorter than one step, and the last has no marks and gives the bare name.
  // No case has ten marks, so the expected text needs no line break.
  const Case cases[] = {
      {"a.one a 0 100\r\n", {1, 8, 9, 16, 17, 64, 65, 99, 100}},
      {"a.one a 3 50\r\n", {4, 11, 12, 19, 50}},
      {"a.one a 0 7\r\n", {7}},
      {"a.one a 0 40\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active);
    withActive(c.active);
    loadGroups();
    std::string expected = "a.one ";
    for (int32_t n : c.marks) {
      group("a.one").setBits(n, kReadFlag);
      expected += std::to_string(n) + " ";
    }
    ASSERT_EQ(state().groupList()->writeReadList(), "");
    EXPECT_EQ(readFile(readListPath()), expected + "\r\n");
  }
}

TEST_F(GroupListTest, ReadListReadsBackWhatWasWritten) {
  withActive("a.one a 0 25\r\nb.two b 0 30\r\n");
  loadGroups();
  // Thirteen marks force a continuation line, so reading has to follow the backslash to find 11,
  // 20 and 25. Of 25 articles 12 stay unread.
  for (int32_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 25}) group("a.one").setBits(n, kReadFlag);
  group("b.two").setBits(30, kKilledFlag);
  ASSERT_EQ(state().groupList()->writeReadList(), "");

  loadGroups();
  NewsGroup& a = group("a.one");
  EXPECT_EQ(a.unread(), 12);
  for (int32_t n = 1; n <= 25; ++n) {
    bool read = n <= 11 || n == 20 || n == 25;
    EXPECT_EQ(a.flags(n), read ? kReadFlag : 0) << n;
  }
  EXPECT_FALSE(a.modified());
  // The read list holds bare numbers, not which flag put them there, so every number in it becomes
  // a read mark.
  EXPECT_EQ(group("b.two").flags(30), kReadFlag) << "a killed article comes back read";
  EXPECT_EQ(group("b.two").unread(), 29);
}

TEST_F(GroupListTest, ReadListSkipsUnknownGroupsAndOutOfRangeNumbers) {
  withActive("a.one a 10 20\r\n3com 3com 0 5\r\n");
  // The unknown group's numbers and the group named like a number must not
  // be taken for each other's entries.
  writeFile(readListPath(),
            "gone.group 1 2 3 \\ \r\n4 5 \r\n"
            "a.one 5 10 11 15 20 21 99999999999 \\ \r\n"
            "\r\n"
            "3com 2 \r\n");
  loadGroups();
  NewsGroup& a = group("a.one");
  // The group holds 11 to 20. 11, 15 and 20 are taken, while 5, 10, 21 and a number too large for
  // 32 bits are passed over, leaving 10 - 3 = 7.
  EXPECT_EQ(a.unread(), 7);
  EXPECT_EQ(a.flags(11), kReadFlag);
  EXPECT_EQ(a.flags(15), kReadFlag);
  EXPECT_EQ(a.flags(20), kReadFlag);
  EXPECT_EQ(a.flags(12), 0);
  NewsGroup& com = group("3com");
  EXPECT_EQ(com.unread(), 4);
  EXPECT_EQ(com.flags(2), kReadFlag);
}

TEST_F(GroupListTest, MissingReadListLeavesEverythingUnread) {
  withActive("a.one a 0 5\r\n");
  loadGroups();
  EXPECT_EQ(group("a.one").unread(), 5);
}

TEST_F(GroupListTest, FailedWriteKeepsTheOldReadList) {
  withActive("a.one a 0 5\r\n");
  writeFile(readListPath(), "a.one 1 \r\n");
  loadGroups();
  NewsGroup& a = group("a.one");
  // The marks differ from what is on disk, so a new list that got through in spite of the fault
  // would show in the file.
  for (int32_t n = 2; n <= 5; ++n) a.setBits(n, kReadFlag);
  // The new list is written to a temporary file and takes the old one's place only at the rename.
  // A failure at any of these three steps therefore leaves the old file as it was.
  const FaultKind kinds[] = {FaultKind::kWrite, FaultKind::kSync, FaultKind::kRename};
  for (FaultKind kind : kinds) {
    FaultInjectingFileSystem faulty(posixFileSystem(), FaultPlan{kind, 1, ENOSPC, ""});
    FileSystem::setCurrent(&faulty);
    std::string alert = state().groupList()->writeReadList();
    // The faulty file system lives for one pass of the loop, so it must be taken out before it
    // goes out of scope. This also lets the check below read through the normal one.
    FileSystem::setCurrent(nullptr);
    EXPECT_EQ(alert, "Out of disk space writing read list");
    EXPECT_EQ(readFile(readListPath()), "a.one 1 \r\n");
  }
}

TEST_F(GroupListTest, UncreatableTemporaryIsFatal) {
  withActive("a.one a 0 5\r\n");
  loadGroups();
  // A directory under the temporary file's name makes it impossible to open that name for writing.
  makeDir(base().baseDir() + "tavik.tmp");
  EXPECT_EXIT(state().groupList()->writeReadList(), ::testing::ExitedWithCode(1),
              "Cannot create .*tavik.tmp");
}

}  // namespace
}  // namespace tavik::testing

namespace tavik::testing {
namespace {

// An expiry stopped between replacing a group's index and its group file:
// the reader settles it when it opens the news base, as tavexpir would, so
// the group is shown with the articles its files now hold.
TEST_F(GroupListTest, InterruptedExpiryIsSettledBeforeTheGroupsAreShown) {
  std::vector<std::string> articles;
  for (int i = 0; i < 4; ++i) {
    articles.push_back(makeArticle({"Newsgroups: misc.test", "Subject: s" + std::to_string(i),
                                    "Message-ID: <e" + std::to_string(i) + "@h>"},
                                   "body " + std::to_string(i) + "\n"));
  }
  makeBase({{"misc.test", "misc"}});
  file(articles);
  ProgramOptions faulty;
  // Call 1 replaces the history, 2 the index, 3 the group file.
  faulty.environment = {{"TAVIK_FAULTS", "rename:3:EIO"}};
  ASSERT_EQ(base().run("expire/tavexpir", {"0"}, faulty).exitCode, 1);
  // expire.run stays behind when the expiry stops half way; once the reader has settled the matter
  // it must be gone.
  ASSERT_TRUE(fileExists(base().baseDir() + "expire.run"));

  loadGroups();
  EXPECT_EQ(group("misc.test").count(), 1) << "only the newest article is left";
  EXPECT_FALSE(fileExists(base().baseDir() + "expire.run"));
  EXPECT_FALSE(fileExists(base().groupFile("misc", ".tmp")));
  // The group file has been replaced too: it holds the fourth article and the end separator,
  // nothing of the first three.
  EXPECT_EQ(readFile(base().groupFile("misc")), articles[3] + "@@@@END\r\n");
  const std::vector<ActiveEntry> active = parseActive(base().activeText());
  const ActiveEntry* entry = findActive(active, "misc.test");
  ASSERT_NE(entry, nullptr);
  // Low 3 and high 4 leave article 4 alone, which agrees with the count of 1 above.
  EXPECT_EQ(entry->low, 3u);
  EXPECT_EQ(entry->high, 4u);
}

}  // namespace
}  // namespace tavik::testing
