/*
 * Tests the repair that brings a group's files back into step: article texts in g, records in
 * g.cdx, SNEWS lines in g.idx. The fixture's write() puts the same articles into all three and
 * notes where each one ends. A test may damage a file, then builds a BaseGroup with the high of
 * the active file, runs the repair and reads the files back. The tests without the fixture cover
 * the history alone: collecting the highest number per group and cutting an unfinished last line.
 */
#include "newsbase/group_repair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "newsbase/index_entry.h"
#include "newsbase/snews_index.h"
#include "platform/file.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

TEST(RecordedHighsTest, HighestNumberPerGroupFromEveryKindOfLine) {
  TempDir dir;
  // One line can commit an article to several groups: the first gives comp.a 1 and Misc.B 4. The
  // last line names no group, and reading still succeeds.
  writeFile(dir.file("history.snw"),
            "<a@h> 100 comp.a 00000001  Misc.B 00000004  \r\n"
            " 100 comp.a 00000002  \r\n"  // an article without Message-ID
            "<b@h> 200 comp.a 00000003  junk 0000000x  \n"
            "<c@h> 200\n");
  RecordedHighs highs;
  ASSERT_TRUE(readRecordedHighs(dir.file("history.snw"), &highs));
  EXPECT_EQ(highs["comp.a"], 3u);
  EXPECT_EQ(highs["misc.b"], 4u) << "names compared without case";
  EXPECT_EQ(highs.count("junk"), 0u) << "a number that is not one is no commit";
  EXPECT_FALSE(readRecordedHighs(dir.file("missing"), &highs));
}

// A group "g" whose active line counts `counted` of the articles written.
class GroupRepairTest : public ::testing::Test {
 protected:
  // Articles are numbered from 1 but their Subject counts from 0, so article 2 says "Subject: 1".
  // The tail goes into the group file alone, as text no record covers. Nothing clears `ends`, so a
  // test calls this once.
  void write(int articles, const std::string& tail) {
    std::string data;
    std::string index;
    std::string snews;
    std::unique_ptr<File> cdx = File::open(dir.file("g.cdx"), "wb");
    for (int i = 0; i < articles; ++i) {
      const std::string text = "Subject: " + std::to_string(i) + "\r\n\r\nbody\r\n";
      IndexEntry entry;
      // Taken before the text is appended, so it is the article's start. The length leaves out the
      // 9-byte separator: article 2 has offset 29 and length 20.
      entry.offset = static_cast<int32_t>(data.size());
      entry.length = static_cast<uint32_t>(text.size());
      entry.write(*cdx, HashString(""));
      snews += snewsIndexLine(entry.offset, static_cast<uint32_t>(i + 1), 100, "");
      data += text + "@@@@END\r\n";
      ends.push_back(data.size());
    }
    cdx->close();
    writeFile(dir.file("g"), data + tail);
    writeFile(dir.file("g.idx"), snews);
  }
  // A group built again starts from the high given here, whatever an earlier one over the same
  // files reached.
  BaseGroup group(uint32_t high) { return BaseGroup(ActiveLine{"g", "g", 0, high}, dir.path()); }

  TempDir dir;
  // ends[i] is the file size after article i + 1 with its separator, and so also the offset of
  // article i + 2: 29, 58, 87, 116 for the first four.
  std::vector<std::size_t> ends;
};

TEST_F(GroupRepairTest, RecordsTheHistoryCommitsAreTakenInAndTheRestCutWithTheirText) {
  // The active file counts 1 article, the history 3, the files hold 4 and a tail. Records 2 and 3
  // are taken in; the fourth and the tail go, which leaves 87 bytes of text.
  write(4, "half an artic");
  BaseGroup g = group(1);
  const RecordedHighs recorded{{"g", 3}};
  EXPECT_TRUE(bringGroupIntoStep(g, true, false, &recorded));
  EXPECT_EQ(g.high(), 3u);
  EXPECT_EQ(readFile(dir.file("g.cdx")).size(), 3 * IndexEntry::kBytes);
  EXPECT_EQ(readFile(dir.file("g")).size(), ends[2]);
  const std::string idx = readFile(dir.file("g.idx"));
  // Only the article number can match here: the offsets are 0, 29, 58 and 87, and the time is 100.
  EXPECT_EQ(idx.find("00000004"), std::string::npos) << idx;
  EXPECT_NE(idx.find("00000003"), std::string::npos) << idx;

  // Done again (as after a stop during the repair), it decides the same.
  BaseGroup again = group(1);
  EXPECT_TRUE(bringGroupIntoStep(again, true, false, &recorded));
  EXPECT_EQ(again.high(), 3u);
  EXPECT_EQ(readFile(dir.file("g")).size(), ends[2]);
}

TEST_F(GroupRepairTest, CommittedRecordsPastSixteenBitsOfArticlesAreTakenIn) {
  write(33000, "");
  // The 240 records from 32761 to 33000 run across 32767, the largest signed 16-bit value.
  BaseGroup g = group(32760);
  const RecordedHighs recorded{{"g", 33000}};
  EXPECT_TRUE(bringGroupIntoStep(g, true, false, &recorded));
  EXPECT_EQ(g.high(), 33000u);
  EXPECT_EQ(readFile(dir.file("g.cdx")).size(), 33000 * IndexEntry::kBytes);
}

TEST_F(GroupRepairTest, NothingCommittedCutsBackToTheActiveFile) {
  write(2, "");
  writeFile(dir.file("g.cdx"), readFile(dir.file("g.cdx")) + "partial");
  BaseGroup g = group(0);
  const RecordedHighs none;
  // False although all three files are cut: the high stays at 0, while the tests that expect true
  // see it raised.
  EXPECT_FALSE(bringGroupIntoStep(g, true, false, &none));
  EXPECT_EQ(g.high(), 0u);
  EXPECT_EQ(readFile(dir.file("g.cdx")), "");
  EXPECT_EQ(readFile(dir.file("g")), "");
  EXPECT_EQ(readFile(dir.file("g.idx")), "");
}

TEST_F(GroupRepairTest, IndexWithoutSeparatorAtItsEndIsLeftAlone) {
  write(2, "");
  const std::string data = readFile(dir.file("g"));
  // Replaces the last four bytes of the second separator without changing its length. Record 2
  // still points at its article, but no separator follows it, so the text after it must not be cut
  // as a tail.
  writeFile(dir.file("g"), data.substr(0, ends[1] - 4) + "junk" + "more text");
  BaseGroup g = group(2);
  const RecordedHighs none;
  bringGroupIntoStep(g, true, false, &none);
  EXPECT_EQ(readFile(dir.file("g")), data.substr(0, ends[1] - 4) + "junkmore text");
}

TEST_F(GroupRepairTest, ARecordWhoseArticleIsCutIsNotTakenInThoughTheHistoryCommitsIt) {
  write(4, "");
  // The last write of the group file lost: the fourth article without its
  // end and separator, its record kept.
  const std::string data = readFile(dir.file("g"));
  // Twelve bytes are the 9 of the separator and the last 3 of the article. Its record reaches to
  // byte 107, the file only to 104.
  writeFile(dir.file("g"), data.substr(0, ends[3] - 12));
  BaseGroup g = group(1);
  const RecordedHighs recorded{{"g", 4}};
  EXPECT_TRUE(bringGroupIntoStep(g, true, false, &recorded));
  EXPECT_EQ(g.high(), 3u);
  EXPECT_EQ(readFile(dir.file("g.cdx")).size(), 3 * IndexEntry::kBytes);
  EXPECT_EQ(readFile(dir.file("g")), data.substr(0, ends[2]));
}

TEST_F(GroupRepairTest, ASnewsIndexShorterThanTheRecordsIsCompletedFromThem) {
  write(3, "");
  const std::string full = readFile(dir.file("g.idx"));
  // The one line kept has the empty subject write() gave it, though its article says "Subject: 0",
  // so the comparison below also shows that it is not rewritten.
  writeFile(dir.file("g.idx"), full.substr(0, full.find('\n') + 1));
  writeFile(dir.file("history.snw"), "<x@h> 500 g 00000002  \r\n<y@h> 600 other 00000003  \r\n");
  BaseGroup g = group(3);
  const RecordedHighs none;
  bringGroupIntoStep(g, true, false, &none, dir.file("history.snw"));
  const std::string idx = readFile(dir.file("g.idx"));
  // The time from the article's history line, else the time of the run;
  // the Subject line from the article.
  EXPECT_EQ(idx.substr(0, full.find('\n') + 1), full.substr(0, full.find('\n') + 1));
  const std::size_t second = full.find('\n') + 1;
  EXPECT_EQ(idx.substr(second, idx.find('\n', second) + 1 - second),
            snewsIndexLine(static_cast<int64_t>(ends[0]), 2, 500, "Subject: 1"));
  const std::size_t third = idx.find('\n', second) + 1;
  ASSERT_LT(third, idx.size());
  // 18 characters are two eight-digit numbers, each with its blank: offset and article number. The
  // time after them is that of the run and cannot be foreseen.
  EXPECT_EQ(idx.substr(third, 18), snewsIndexLine(static_cast<int64_t>(ends[1]), 3, 0, "").substr(0, 18));
  EXPECT_NE(idx.find("  Subject: 2\r\n", third), std::string::npos) << idx;
  EXPECT_EQ(idx.find(" 00000600 ", third), std::string::npos) << "another group's line";
}

TEST_F(GroupRepairTest, ASnewsIndexOfOtherOffsetsIsMadeAnewFromTheRecords) {
  write(3, "");
  const std::string full = readFile(dir.file("g.idx"));
  // As after an expiry whose SNEWS index reached the disk and its other
  // files did not: every offset moved.
  std::string shifted;
  for (uint32_t i = 0; i < 3; ++i) {
    // Numbers and line count agree with the records; only the offsets differ, 40, 69 and 98
    // instead of 0, 29 and 58.
    shifted += snewsIndexLine(static_cast<int64_t>(i == 0 ? 0 : ends[i - 1]) + 40, i + 1, 100, "");
  }
  writeFile(dir.file("g.idx"), shifted);
  BaseGroup g = group(3);
  const RecordedHighs none;
  bringGroupIntoStep(g, true, false, &none);
  const std::string idx = readFile(dir.file("g.idx"));
  for (uint32_t i = 0; i < 3; ++i) {
    const std::string offset = snewsIndexLine(static_cast<int64_t>(i == 0 ? 0 : ends[i - 1]), i + 1, 0, "").substr(0, 18);
    EXPECT_NE(idx.find(offset), std::string::npos) << i << ": " << idx;
  }
  // The shifted lines had no subject, so this one can only come from the article's text.
  EXPECT_NE(idx.find("  Subject: 0\r\n"), std::string::npos) << idx;
}

TEST(PartialHistoryLineTest, OnlyALastLineWithoutItsLineEndIsCut) {
  TempDir dir;
  const std::string path = dir.file("history.snw");
  const std::string whole = "<a@h> 100 g 00000001  \r\n<b@h> 100 g 00000002  \n";
  // The empty tail is the case with nothing to cut; a bare "\n" ends the last whole line as well
  // as "\r\n" would.
  for (const std::string& tail : {std::string("<c@h> 100 g 000"), std::string("<c"), std::string()}) {
    writeFile(path, whole + tail);
    cutPartialHistoryLine(path);
    EXPECT_EQ(readFile(path), whole) << tail;
  }
  writeFile(path, "<c@h> 100 g 0000");
  cutPartialHistoryLine(path);
  EXPECT_EQ(readFile(path), "") << "a file of one partial line";
  cutPartialHistoryLine(dir.file("missing"));
  EXPECT_FALSE(testing::fileExists(dir.file("missing")));
}

TEST_F(GroupRepairTest, CutGroupBackTakesTheLastCopyAway) {
  write(3, "");
  BaseGroup g = group(2);
  // The group counts 2 of the 3 articles written, and the size given is where the second ends. The
  // third loses its record, text and index line.
  cutGroupBack(g, static_cast<int64_t>(ends[1]), true);
  EXPECT_EQ(readFile(dir.file("g.cdx")).size(), 2 * IndexEntry::kBytes);
  EXPECT_EQ(readFile(dir.file("g")).size(), ends[1]);
  EXPECT_EQ(readFile(dir.file("g.idx")).find("00000003"), std::string::npos);
}

}  // namespace
}  // namespace tavik
