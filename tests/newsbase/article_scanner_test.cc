/*
 * Checks how ArticleScanner finds the extent of an article in a group file and where its header
 * values start. scanArticle reads from the current file position, offers the header lines to
 * matchers and fills entry; the count decides whether it runs to the separator, over a given
 * number of bytes or through the header only. It leaves the file after what it read, so repeated
 * calls walk through consecutive articles. Matchers and entry are reused, and each scan has to
 * reset them. copyHeaderWithStatus copies a header to another file and measures its positions in
 * the output.
 */
#include "newsbase/article_scanner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/file.h"
#include "platform/file_system.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// Nine bytes; sizeof also counts the terminating zero, hence the "- 1" wherever the length is
// used.
const char kSeparator[] = "@@@@END\r\n";

// The scanner reads a group file opened for binary reading, as the programs
// do; a few cases use text mode.
class ArticleScannerTest : public ::testing::Test {
 protected:
  File& open(const std::string& bytes, const char* mode = "rb") {
    writeFile(dir.file("group"), bytes);
    file = File::open(dir.file("group"), mode);
    EXPECT_NE(file, nullptr);
    return *file;
  }

  bool scan(int32_t count, const ParseLineList* extra = nullptr) {
    return scanner.scanArticle(*file, count, separator, extra);
  }

  TempDir dir;
  std::unique_ptr<File> file;
  ArticleScanner scanner;
  ParseLine separator{"@@@@END"};
};

// The numbers are byte offsets of the line starts. A value starts after the name, the colon and
// the blank, so From at 11 gives 11 + 6 = 17.
const std::string kHeader =
    "Path: a!b\r\n"                            // 0
    "From: Someone <s@example.org>\r\n"        // 11, value at 17
    "Subject: Re: Hello world\r\n"             // 42, value at 51
    "Message-ID: <1@example.org>\r\n"          // 68, value at 80
    "References: <0@example.org>\r\n"          // 97, value at 109
    "\r\n";                                    // 126
const std::string kBody = "Body line\r\n";     // 128
const std::string kArticle = kHeader + kBody;  // 139 bytes

TEST_F(ArticleScannerTest, CountZeroReadsToTheSeparator) {
  open("PREFIX" + kArticle + kSeparator + "Subject: next\r\n\r\n");
  // Starting at byte 6 separates the two kinds of position: offset counts from the start of the
  // file, the others from the start of the article. From is at byte 23 of the file but is stored
  // as 17.
  ASSERT_TRUE(file->seek(6));
  ASSERT_TRUE(scan(0));
  const IndexEntry& e = scanner.entry;
  EXPECT_EQ(e.offset, 6);
  EXPECT_EQ(e.length, kArticle.size());
  EXPECT_EQ(e.fromPos, 17);
  EXPECT_EQ(e.subjectPos, 51);
  EXPECT_EQ(e.messageIdPos, 80);
  EXPECT_EQ(e.referencesPos, 109);
  EXPECT_EQ(scanner.subject.value(), "Re: Hello world");
  EXPECT_EQ(scanner.subjectHash, HashString("Hello world"));
  // 6 + 139 + 9 = 154: the separator is consumed but not counted in the length.
  EXPECT_EQ(file->tell(), static_cast<int64_t>(6 + kArticle.size() + sizeof kSeparator - 1))
      << "after the separator";
  EXPECT_TRUE(scanner.messageId.found());
  EXPECT_FALSE(scanner.status.found());
}

TEST_F(ArticleScannerTest, PositiveCountGivesTheExactExtent) {
  open(kArticle + "more body that the count leaves out\r\n" + kSeparator);
  // With a positive count the scan stops after exactly 139 bytes, although the body goes on and
  // the separator comes later.
  ASSERT_TRUE(scan(static_cast<int32_t>(kArticle.size())));
  EXPECT_EQ(scanner.entry.length, kArticle.size());
  EXPECT_EQ(scanner.entry.subjectPos, 51);
  EXPECT_EQ(file->tell(), static_cast<int64_t>(kArticle.size()));
}

TEST_F(ArticleScannerTest, NegativeCountReadsTheHeaderOnly) {
  open(kArticle);
  ASSERT_TRUE(scan(-1));
  // The length ends before the blank line, at 126, while the file already stands behind it, at
  // 128.
  EXPECT_EQ(scanner.entry.length, kHeader.size() - 2) << "without the blank line";
  EXPECT_EQ(file->tell(), static_cast<int64_t>(kHeader.size())) << "after the blank line";
  EXPECT_EQ(scanner.entry.referencesPos, 109);
}

TEST_F(ArticleScannerTest, CountZeroAtTheEndOfTheFileInTheBody) {
  open(kArticle);
  // Once the header is complete, the end of the file closes the article just as a separator would.
  ASSERT_TRUE(scan(0));
  EXPECT_EQ(scanner.entry.length, kArticle.size());
  EXPECT_TRUE(file->eof());
}

TEST_F(ArticleScannerTest, ConsecutiveArticles) {
  std::string second = "Subject: second\r\n\r\nx\r\n";
  open(kArticle + kSeparator + second + kSeparator);
  ASSERT_TRUE(scan(0));
  ASSERT_TRUE(scan(0));
  // No seek between the two scans: the second article starts where the first scan stopped, at 139
  // + 9 = 148.
  EXPECT_EQ(scanner.entry.offset, static_cast<int32_t>(kArticle.size() + sizeof kSeparator - 1));
  EXPECT_EQ(scanner.entry.length, second.size());
  EXPECT_EQ(scanner.entry.subjectPos, 9);
  EXPECT_EQ(scanner.entry.fromPos, 0) << "found flags are reset for every article";
  EXPECT_FALSE(scanner.from.found());
  EXPECT_EQ(scanner.subject.value(), "second");
}

TEST_F(ArticleScannerTest, StreamEndingInsideTheHeaderFails) {
  // One count for each way of scanning: an unfinished header is a failure in all three.
  for (int32_t count : {0, -1, 100}) {
    open("Subject: cut short\r\nFrom: x\r\n");
    EXPECT_FALSE(scan(count)) << count;
  }
  open("");
  EXPECT_FALSE(scan(0));
  open("no header at all\r\n\r\n");
  EXPECT_FALSE(scan(-1)) << "a blank line before any header does not end one";
}

TEST_F(ArticleScannerTest, HeaderStartsAtTheFirstHeaderLikeLine) {
  std::string text =
      "From news Tue Dec 22 10:00:00 2026\r\n"    // 0, not a header line
      "Subject: not examined yet? no: it is\r\n"  // 36
      "\r\n";
  open(text);
  ASSERT_TRUE(scan(-1));
  // The skipped first line is 36 bytes long and still counts in the position, which gives 45.
  EXPECT_EQ(scanner.entry.subjectPos, 36 + 9);
  EXPECT_EQ(scanner.entry.fromPos, 0);

  // Lines before the header are part of the article but not offered.
  open("From: nobody\r\nX-Mailer: y\r\n\r\n");
  ASSERT_TRUE(scan(-1));
  EXPECT_EQ(scanner.entry.fromPos, 6);
  open("junk From: nobody\r\nX-Mailer: y\r\n\r\n");
  ASSERT_TRUE(scan(-1));
  // "junk From" has a blank before the colon, so the header starts only at X-Mailer.
  EXPECT_FALSE(scanner.from.found());
}

TEST_F(ArticleScannerTest, WhatStartsAHeader) {
  struct Case {
    const char* line;
    bool header;
  } cases[] = {
      {"Subject: x", true}, {"X-Face:x", true}, {"Content-Type:", true}, {"From x", false},
      {": x", false},       {"Re-: x", true},   {"X1: digits", false},   {"Sub ject: x", false},
      {"", false},          {"Subject", false},
  };
  // In these cases a name of letters and hyphens with a colon right behind it passes; a digit, a
  // blank or an empty name does not. No blank is needed after the colon.
  for (const Case& c : cases) {
    EXPECT_EQ(looksLikeHeaderLine(c.line), c.header) << c.line;
  }
  // An empty string and a line of four 0x01 bytes end a header too, but a line holding a blank
  // does not.
  for (const char* line : {"\r\n", "\n", "\x01\x01\x01\x01\r\n", ""}) {
    EXPECT_TRUE(endsHeader(line));
  }
  EXPECT_FALSE(endsHeader(" \r\n"));
}

TEST_F(ArticleScannerTest, SeparatorOnTheFirstLineDoesNotEndTheArticle) {
  open(std::string(kSeparator) + "Subject: x\r\n\r\nbody\r\n" + kSeparator);
  ASSERT_TRUE(scan(0));
  // The leading separator becomes part of the article: 9 bytes, then 12 for Subject, 2 for the
  // blank line and 6 for the body.
  EXPECT_EQ(scanner.entry.length, 9 + 20u);
  EXPECT_EQ(scanner.entry.subjectPos, 9 + 9);
}

TEST_F(ArticleScannerTest, SeparatorInsideTheHeaderEndsTheArticle) {
  open("Subject: x\r\n" + std::string(kSeparator) + "From: later\r\n\r\n");
  ASSERT_TRUE(scan(0));
  // Only the Subject line counts, 12 bytes. The scan succeeds without a blank line, and the From
  // behind the separator is left for the next article.
  EXPECT_EQ(scanner.entry.length, 12u);
  EXPECT_FALSE(scanner.from.found());
}

TEST_F(ArticleScannerTest, CtrlALineEndsAMailHeader) {
  open("Subject: mail\r\n\x01\x01\x01\x01\r\nbody\r\n");
  ASSERT_TRUE(scan(-1));
  EXPECT_EQ(scanner.entry.length, 15u);
}

TEST_F(ArticleScannerTest, SubjectFingerprintSkipsOneRe) {
  struct Case {
    const char* subject;
    const char* same;
  } cases[] = {
      {"Re: Re: hi there", "Re: hi there"},
      {"RE:hi there", "hi there"},
      {"  re:   hi there", "hi there"},
      {"Rex hi", "Rex hi"},
  };
  // Only one "Re:" is dropped, in any case and with the blanks around it, so "Re: Re: hi there"
  // hashes like "Re: hi there". "Rex" has no colon after "Re" and stays. Scanning and
  // subjectFingerprint must agree on this.
  for (const Case& c : cases) {
    open(std::string("Subject: ") + c.subject + "\r\n\r\n");
    ASSERT_TRUE(scan(-1));
    EXPECT_EQ(scanner.subjectHash, HashString(c.same)) << c.subject;
    EXPECT_EQ(subjectFingerprint(c.subject), HashString(c.same)) << c.subject;
  }
  // HashString itself must not skip "Re:", or the comparisons above would prove nothing.
  EXPECT_FALSE(HashString("Re: hi there") == HashString("hi there"));
}

TEST_F(ArticleScannerTest, SubjectKeepsSixtyCharacters) {
  // With 59 letters the CR would be the sixtieth character, so it would be kept if the value were
  // cut to size before the line end is removed.
  std::string subject(59, 's');
  open("Subject: " + subject + "\r\n\r\n");
  ASSERT_TRUE(scan(-1));
  EXPECT_EQ(scanner.subject.value(), subject) << "no CR kept from a cut line end";
  open("Subject: " + std::string(100, 't') + "\r\n\r\n");
  ASSERT_TRUE(scan(-1));
  EXPECT_EQ(scanner.subject.value(), std::string(60, 't'));
}

TEST_F(ArticleScannerTest, MissingSubjectGivesZeroPositionAndTheEmptyFingerprint) {
  open("From: x\r\n\r\nbody\r\n");
  ASSERT_TRUE(scan(0));
  // A value follows its name and colon and can never start at 0, which leaves 0 free to mean
  // absent.
  EXPECT_EQ(scanner.entry.subjectPos, 0);
  EXPECT_EQ(scanner.subjectHash, HashString(0, 0));
  EXPECT_FALSE(scanner.subject.found());
}

TEST_F(ArticleScannerTest, AValueStartingPastSixteenBitsIsStoredAsAbsent) {
  // Header lines of filler, so that the Subject value starts at 65536 + 10.
  std::string header;
  while (header.size() + 1000 < 65536) header += "X-Filler: " + std::string(988, 'f') + "\r\n";
  // The loop stops at 65 lines of 1000 bytes. That leaves 65546 - 9 - 65000 = 537 bytes for the
  // X-Pad line: 7 for its name, 528 letters and 2 for the line end.
  std::size_t rest = 65536 + 10 - 9 - header.size();  // "Subject: " is 9 bytes
  ASSERT_GE(rest, 12u);
  header += "X-Pad: " + std::string(rest - 9, 'p') + "\r\n";
  ASSERT_EQ(header.size() + 9, 65546u);
  open("Message-ID: <near@x>\r\n" + header + "Subject: far\r\n\r\n");
  ASSERT_TRUE(scan(-1));
  // Its low 16 bits would name a filler line's text as the subject.
  EXPECT_EQ(scanner.entry.subjectPos, 0);
  // The matcher keeps the full position, 65568 with the 22 bytes of the Message-ID line, while the
  // entry stores 0.
  EXPECT_EQ(scanner.subject.position(), 65546 + 22);
  EXPECT_EQ(scanner.entry.messageIdPos, 12);
}

TEST_F(ArticleScannerTest, StatusAndExtraMatchers) {
  StringParseLine newsgroups("Newsgroups:", 100);
  ParseLine control("Control:");
  // The list holds pointers, so the caller keeps the matchers and reads the results from them
  // after the scan.
  ParseLineList extra{&newsgroups, &control};
  open("Newsgroups: comp.lang.c,misc.test\r\nStatus: RO\r\n\r\nNewsgroups: in body\r\n");
  ASSERT_TRUE(scan(0, &extra));
  EXPECT_EQ(newsgroups.value(), "comp.lang.c,misc.test");
  EXPECT_FALSE(control.found());
  // Only the first character of "RO" is kept.
  EXPECT_EQ(scanner.status.value(), "R");

  // Sets the found flag by hand, so the scan below has something to reset; the first scan never
  // found Control.
  control.matchLine("Control: cancel");
  open("Subject: x\r\n\r\n");
  ASSERT_TRUE(scan(0, &extra));
  EXPECT_FALSE(newsgroups.found()) << "the extra list is reset too";
  EXPECT_FALSE(control.found());
}

// Header lines longer than the scanner's line limit stay single lines: their
// tails are never taken for header lines or for the blank line.
TEST_F(ArticleScannerTest, LongHeaderLinesAreNotSplit) {
  // "References: " is 12 bytes long, so limit - 12 more characters fill a piece exactly. In the
  // first case "Subject: fake" then starts right at the limit and would win over the real Subject
  // if the line were split there.
  const std::size_t limit = ArticleScanner::kLineLimit;
  struct Case {
    const char* name;
    std::string longLine;
  } cases[] = {
      // The part past the limit begins like a header line.
      {"keyword tail", "References: " + std::string(limit - 12, 'r') + "Subject: fake"},
      {"long tail", "References: " + std::string(3 * limit, 'r')},
      // A line of exactly the limit: its line end must not read as a blank line.
      {"exact", "References: " + std::string(limit - 12, 'e')},
      {"one short", "References: " + std::string(limit - 13, 'e')},
      {"one over", "References: " + std::string(limit - 11, 'e')},
  };
  for (const Case& c : cases) {
    for (const char* ending : {"\r\n", "\n"}) {
      for (const char* mode : {"rb", "r"}) {
        std::string text = c.longLine + ending + "Subject: real\r\n\r\nbody\r\n";
        open(text, mode);
        SCOPED_TRACE(std::string(c.name) + " " + mode + (ending[0] == '\r' ? " CR LF" : " LF"));
        ASSERT_TRUE(scan(0));
        EXPECT_EQ(scanner.subject.value(), "real");
        // The expected position counts every byte of the long line and its line end, whichever
        // mode the file was opened in.
        std::size_t subjectLine = c.longLine.size() + std::string(ending).size();
        EXPECT_EQ(scanner.entry.subjectPos, subjectLine + 9);
        EXPECT_EQ(scanner.entry.referencesPos, 12);
        EXPECT_EQ(scanner.entry.length, text.size());
      }
    }
  }
}

TEST_F(ArticleScannerTest, TextModePositionsAreFileBytes) {
  open(kArticle + kSeparator, "r");
  ASSERT_TRUE(scan(0));
  EXPECT_EQ(scanner.entry.length, kArticle.size());
  EXPECT_EQ(scanner.entry.messageIdPos, 80);
}

TEST_F(ArticleScannerTest, ReadErrorFails) {
  writeFile(dir.file("group"), kArticle);
  // The flags make writes and reads fail, in that order. The disk has to be in place before the
  // file is opened.
  testing::FaultyDisk disk(false, true);
  file = File::open(dir.file("group"), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(scan(0));
}

class CopyHeaderTest : public ArticleScannerTest {
 protected:
  // Appends the copied header to a file that already has content and returns only what was added.
  // The output is closed first, so that all of it has reached the file.
  std::string copy(char status, const std::string& input, const char* outputBefore = "OLD") {
    open(input);
    writeFile(dir.file("folder"), outputBefore);
    std::unique_ptr<File> out = File::open(dir.file("folder"), "ab");
    EXPECT_TRUE(scanner.copyHeaderWithStatus(status, *file, *out));
    EXPECT_TRUE(out->close());
    return readFile(dir.file("folder")).substr(std::string(outputBefore).size());
  }
};

TEST_F(CopyHeaderTest, StatusLineGoesBeforeTheBlankLineAndAnOldOneIsDropped) {
  std::string out = copy('R', "From: a@b\r\nStatus: O\r\nSubject: Re: s\r\n\r\nbody\r\n");
  EXPECT_EQ(out, "From: a@b\r\nSubject: Re: s\r\nStatus: R\r\n\r\n");
  // The output starts behind the three bytes of "OLD".
  EXPECT_EQ(scanner.entry.offset, 3);
  EXPECT_EQ(scanner.entry.fromPos, 6);
  // In the input the value starts at 31, but the 11 bytes of the dropped Status line are missing
  // from the output.
  EXPECT_EQ(scanner.entry.subjectPos, 11 + 9) << "measured in the output";
  // Only the header has been copied at this point, so the length stays 0.
  EXPECT_EQ(scanner.entry.length, 0u);
  EXPECT_EQ(scanner.subjectHash, HashString("s"));
  std::string rest(10, '\0');
  // read returns the number of bytes it got, here 6 of the 10 asked for, and the string is cut to
  // that.
  rest.resize(file->read(rest.data(), rest.size()));
  EXPECT_EQ(rest, "body\r\n") << "input left after the blank line";
}

TEST_F(CopyHeaderTest, CasesOfStatusAndHeaderEnd) {
  struct Case {
    char status;
    std::string input;
    std::string output;
  } cases[] = {
      {0, "Subject: s\r\nstatus: RO\r\n\r\nb\r\n", "Subject: s\r\n\r\n"},
      {'N', "Subject: s\r\n\x01\x01\x01\x01\r\n",
       "Subject: s\r\nStatus: N\r\n\x01\x01\x01\x01\r\n"},
      {'N', "Subject: cut short\r\n", "Subject: cut short\r\nStatus: N\r\n\r\n"},
      {0, "Subject: cut short\n", "Subject: cut short\n\r\n"},
      {'R', "\r\nbody\r\n", "Status: R\r\n\r\n"},
      {'R', "Status: " + std::string(3000, 'x') + "\r\nSubject: s\r\n\r\n",
       "Subject: s\r\nStatus: R\r\n\r\n"},
      {'R', "X-Long: " + std::string(3000, 'x') + "\r\n\r\n",
       "X-Long: " + std::string(3000, 'x') + "\r\nStatus: R\r\n\r\n"},
  };
  // Status 0 writes no Status line but still drops an old one. A header cut off by the end of the
  // file gets its blank line added, and a closing line of 0x01 bytes is kept. The lines of over
  // 3000 characters must be dropped or copied as a whole, without leaving a tail behind.
  for (const Case& c : cases) {
    EXPECT_EQ(copy(c.status, c.input, ""), c.output) << c.input.substr(0, 40);
  }
}

TEST_F(CopyHeaderTest, WriteErrorFails) {
  open("Subject: s\r\n\r\n");
  // Created after the input was opened, so only the output file is opened on the failing disk.
  testing::FaultyDisk disk(true, false);
  std::unique_ptr<File> out = File::open(dir.file("folder"), "wb");
  ASSERT_NE(out, nullptr);
  // Buffered bytes only fail when they reach the disk.
  bool ok = scanner.copyHeaderWithStatus('R', *file, *out) && out->flush();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(out->error());
}

}  // namespace
}  // namespace tavik
