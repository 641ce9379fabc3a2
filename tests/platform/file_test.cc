/*
 * Checks the buffered File stream against the bytes on disk, which helpers write and read without
 * it. In text mode "\n" is written as CR LF and CR LF is read as "\n", yet tell and seek count
 * bytes of the file, so many tests follow text and position together. Others place data around the
 * 64 KiB read-ahead, where a refill may split a line end or move unread bytes. Errors and end of
 * file are remembered by the stream: clearError lifts both, and a seek lifts end of file.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// The stream reads ahead this much; cases that cross a refill sit at it.
constexpr std::size_t kBuffer = 64 * 1024;

class FileTest : public ::testing::Test {
 protected:
  // The default name lets openWith and a later path() mean the same file.
  std::string path(const char* name = "f") const { return dir_.file(name); }

  // Replaces the file's contents first and opens it afterwards. When the result is assigned to a
  // variable that holds an earlier stream, that stream closes only after both steps, so it must
  // have no unwritten bytes left.
  std::unique_ptr<File> openWith(std::string_view bytes, std::string_view mode) {
    writeFile(path(), bytes);
    std::unique_ptr<File> file = File::open(path(), mode);
    EXPECT_NE(file, nullptr) << mode;
    return file;
  }

  // Every line readLine gives, in order.
  static std::vector<std::string> allLines(File& file, std::size_t limit) {
    // The loop ends at the first false, which may mean end of file or an error; tests that care
    // ask eof() and error() afterwards.
    std::vector<std::string> lines;
    std::string line;
    while (file.readLine(line, limit)) lines.push_back(line);
    return lines;
  }

  TempDir dir_;
};

TEST_F(FileTest, OpenRejectsMalformedModesAndReportsMissingFiles) {
  // The file does not exist at this point, yet the error is EINVAL and not ENOENT: the mode is
  // judged before the file is touched.
  for (const char* mode : {"", "x", "rw", "r+q", "b"}) {
    int error = 0;
    EXPECT_EQ(File::open(path(), mode, &error), nullptr) << mode;
    EXPECT_EQ(error, EINVAL) << mode;
  }
  int error = 0;
  EXPECT_EQ(File::open(path("missing"), "r", &error), nullptr);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(File::open(path("missing"), "r+b", &error), nullptr);
  // POSIX lets a directory be opened for reading, and only a later read would fail, so open has to
  // turn it down itself.
  EXPECT_EQ(File::open(dir_.path(), "r", &error), nullptr);
  EXPECT_EQ(error, EISDIR);
}

// The file starts as "old" each time. "r+" keeps it and writes from the start, so "XY" gives
// "XYd"; "w" empties it; "a" adds at the end. Without a b, "\n" arrives as CR LF. The b and the +
// may come in either order.
TEST_F(FileTest, ModesCreateTruncateAndKeep) {
  struct Case {
    const char* mode;
    const char* written;
    const char* expected;  // file after writing to "old"
  } cases[] = {
      {"w", "new\n", "new\r\n"},    {"wb", "new\n", "new\n"},    {"w+b", "x", "x"},
      {"a", "new\n", "oldnew\r\n"}, {"ab", "new\n", "oldnew\n"}, {"a+", "1", "old1"},
      {"r+b", "XY", "XYd"},         {"rb+", "Z", "Zld"},
  };
  for (const Case& c : cases) {
    writeFile(path(), "old");
    std::unique_ptr<File> file = File::open(path(), c.mode);
    ASSERT_NE(file, nullptr) << c.mode;
    EXPECT_TRUE(file->write(c.written)) << c.mode;
    EXPECT_TRUE(file->close()) << c.mode;
    EXPECT_EQ(readFile(path()), c.expected) << c.mode;
  }
}

// Using the wrong direction sets the stream's error as well as failing the call.
TEST_F(FileTest, ReadOnlyAndWriteOnlyStreamsRefuseTheOtherDirection) {
  std::unique_ptr<File> reader = openWith("abc", "rb");
  EXPECT_FALSE(reader->write("x"));
  EXPECT_TRUE(reader->error());
  EXPECT_EQ(reader->lastError(), EBADF);

  std::unique_ptr<File> writer = File::open(path("w"), "wb");
  char byte;
  EXPECT_EQ(writer->read(&byte, 1), 0u);
  EXPECT_TRUE(writer->error());
  // Nothing is waiting to be written, so the flush fails only because of the remembered error;
  // after clearError the same call succeeds.
  EXPECT_FALSE(writer->flush()) << "the error is sticky";
  writer->clearError();
  EXPECT_TRUE(writer->flush());
}

TEST_F(FileTest, TextModeWritesCrLfAndPositionsAreFileBytes) {
  std::unique_ptr<File> file = File::open(path(), "w");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->textMode());
  EXPECT_TRUE(file->write("a\nb"));
  // Three characters were written, but the "\n" took two bytes, so the position is 4. "n 7\n" adds
  // five bytes and makes it 9.
  EXPECT_EQ(file->tell(), 4);
  EXPECT_TRUE(file->printf("%s %d\n", "n", 7));
  EXPECT_EQ(file->tell(), 9);
  EXPECT_TRUE(file->close());
  EXPECT_EQ(readFile(path()), "a\r\nbn 7\r\n");
}

TEST_F(FileTest, PrintfLongerThanItsSmallBuffer) {
  // The result is 3002 characters long, and none may be lost when the text outgrows the first
  // buffer.
  std::string big(3000, 'q');
  std::unique_ptr<File> file = File::open(path(), "wb");
  EXPECT_TRUE(file->printf("<%s>", big.c_str()));
  EXPECT_TRUE(file->close());
  EXPECT_EQ(readFile(path()), "<" + big + ">");
}

TEST_F(FileTest, TextModeReadTranslatesOnlyCrLf) {
  std::unique_ptr<File> file = openWith("a\r\nb\nc\rd\r\n\r", "r");
  // Only a CR directly before an LF disappears. The one between c and d stays, and so does the
  // last byte of the file, where no LF follows to complete a pair.
  EXPECT_EQ(allLines(*file, 100), (std::vector<std::string>{"a\n", "b\n", "c\rd\n", "\r"}));
  EXPECT_TRUE(file->eof());
  EXPECT_FALSE(file->error());

  file = openWith("a\r\nb\nc\rd\r\n\r", "rb");
  EXPECT_EQ(allLines(*file, 100), (std::vector<std::string>{"a\r\n", "b\n", "c\rd\r\n", "\r"}));
}

TEST_F(FileTest, TextModeTellCountsBothBytesOfCrLf) {
  std::unique_ptr<File> file = openWith("ab\r\ncd\r\n", "r");
  std::string line;
  ASSERT_TRUE(file->readLine(line, 100));
  // The line came back as three characters, "ab\n", but used up four bytes.
  EXPECT_EQ(file->tell(), 4);
  EXPECT_EQ(file->getChar(), 'c');
  EXPECT_EQ(file->tell(), 5);
  char rest[8];
  EXPECT_EQ(file->read(rest, sizeof rest), 2u);
  EXPECT_EQ(std::string(rest, 2), "d\n");
  // From 5, the two characters "d\n" cover three bytes, which ends at 8.
  EXPECT_EQ(file->tell(), 8);
  EXPECT_EQ(file->getChar(), -1);
  EXPECT_TRUE(file->eof());
}

TEST_F(FileTest, CrLfSplitAcrossARefillIsOneLineEnd) {
  // Puts the CR in the last byte of the first fill and the LF in the first byte of the second.
  std::string bytes(kBuffer - 1, 'x');
  bytes += "\r\nnext\r\n";
  std::unique_ptr<File> file = openWith(bytes, "r");
  std::vector<std::string> lines = allLines(*file, 2 * kBuffer);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(kBuffer - 1, 'x') + "\n");
  EXPECT_EQ(lines[1], "next\n");

  file = openWith(bytes, "r");
  std::string all(bytes.size(), '\0');
  // read returns the number of characters after translation, two fewer than the bytes in the file,
  // so the string is cut to that.
  all.resize(file->read(all.data(), all.size()));
  EXPECT_EQ(all, std::string(kBuffer - 1, 'x') + "\nnext\n");
  EXPECT_EQ(file->tell(), static_cast<int64_t>(bytes.size()));
}

// A piece stops at the limit; the next call goes on with the same line.
TEST_F(FileTest, ReadLinePieceSplitsOnlyAtTheLimit) {
  std::unique_ptr<File> file = openWith("abcdefg\nhi\n", "rb");
  std::string piece;
  bool complete = true;
  ASSERT_TRUE(file->readLinePiece(piece, 3, &complete));
  EXPECT_EQ(piece, "abc");
  EXPECT_FALSE(complete);
  ASSERT_TRUE(file->readLinePiece(piece, 3, &complete));
  EXPECT_EQ(piece, "def");
  EXPECT_FALSE(complete);
  ASSERT_TRUE(file->readLinePiece(piece, 3, &complete));
  // One character was left of the line, and its end comes along with it. The line end does not
  // count towards the limit, as the next test shows with lines of exactly the limit.
  EXPECT_EQ(piece, "g\n");
  EXPECT_TRUE(complete);
  ASSERT_TRUE(file->readLinePiece(piece, 3, &complete));
  EXPECT_EQ(piece, "hi\n");
  EXPECT_TRUE(complete);
  EXPECT_FALSE(file->readLinePiece(piece, 3, &complete));
  EXPECT_TRUE(file->eof());
}

// A line of exactly limit characters is complete, whatever ends it: its line
// end must not come back as an empty line of its own.
TEST_F(FileTest, LineOfExactlyTheLimitIsComplete) {
  struct Case {
    const char* name;
    // With kBuffer - 10 the ten L's fill the first buffer to its end and the line end starts the
    // next. With kBuffer - 11 there is room for one byte more, so the CR is the last of the first
    // buffer and the LF the first of the second.
    std::size_t before;  // bytes ahead of the line, to move it to a refill
    const char* ending;
    const char* mode;
    const char* expectedEnd;
  } cases[] = {
      {"binary LF", 0, "\n", "rb", "\n"},
      {"binary LF at refill", kBuffer - 10, "\n", "rb", "\n"},
      {"text LF", 0, "\n", "r", "\n"},
      {"text CR LF", 0, "\r\n", "r", "\n"},
      {"text CR LF at refill", kBuffer - 10, "\r\n", "r", "\n"},
      {"text CR LF split by refill", kBuffer - 11, "\r\n", "r", "\n"},
      {"text lone CR", 0, "\rx\n", "r", ""},
  };
  for (const Case& c : cases) {
    std::string bytes;
    // A single filler line of exactly before bytes, its "\n" included, so the tested line starts
    // at that offset.
    if (c.before > 0) bytes = std::string(c.before - 1, '-') + "\n";
    bytes += std::string(10, 'L') + c.ending + "after\n";
    std::unique_ptr<File> file = openWith(bytes, c.mode);
    std::string piece;
    bool complete = false;
    if (c.before > 0) {
      ASSERT_TRUE(file->readLinePiece(piece, kBuffer, &complete)) << c.name;
    }
    ASSERT_TRUE(file->readLinePiece(piece, 10, &complete)) << c.name;
    EXPECT_EQ(piece, std::string(10, 'L') + c.expectedEnd) << c.name;
    // A CR that no LF follows is ordinary text. The ten L's are then just a piece of a longer
    // line, and the CR must come back at the start of the next piece.
    if (*c.expectedEnd == '\0') {
      EXPECT_FALSE(complete) << c.name;
      ASSERT_TRUE(file->readLinePiece(piece, 10, &complete));
      EXPECT_EQ(piece, "\rx\n") << c.name;
    } else {
      EXPECT_TRUE(complete) << c.name;
    }
    ASSERT_TRUE(file->readLinePiece(piece, 10, &complete)) << c.name;
    EXPECT_EQ(piece, "after\n") << c.name;
    // The position equals the file's size, so looking ahead neither skipped a byte nor counted one
    // twice.
    EXPECT_EQ(file->tell(), static_cast<int64_t>(bytes.size())) << c.name;
  }

  // At the end of the file the line is complete without a line end.
  std::unique_ptr<File> file = openWith(std::string(10, 'E'), "rb");
  std::string piece;
  bool complete = false;
  ASSERT_TRUE(file->readLinePiece(piece, 10, &complete));
  EXPECT_TRUE(complete);
  EXPECT_FALSE(file->readLinePiece(piece, 10, &complete));
}

// Looking ahead for a CR LF across a refill moves the unread bytes; seeks
// into the buffer must still land on the right bytes.
TEST_F(FileTest, SeekAfterLookingAheadAcrossARefill) {
  std::string bytes;
  // The filler ends at kBuffer - 11, the L's take the next ten bytes, and the CR LF lies across
  // the buffer's end at kBuffer - 1 and kBuffer.
  for (std::size_t i = 0; i < kBuffer - 11; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  bytes.back() = '\n';
  bytes += std::string(10, 'L') + "\r\n";
  for (std::size_t i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>('A' + i % 26));
  std::unique_ptr<File> file = openWith(bytes, "r");
  std::string piece;
  bool complete = false;
  ASSERT_TRUE(file->readLinePiece(piece, kBuffer, &complete));
  ASSERT_TRUE(file->readLinePiece(piece, 10, &complete));
  ASSERT_TRUE(complete);
  // Filler, ten L's and two bytes of line end: kBuffer - 11 + 10 + 2.
  EXPECT_EQ(file->tell(), static_cast<int64_t>(kBuffer + 1));
  // The targets jump back and forth: the byte after the line end, its CR, bytes further on, the
  // first L, one near the start of the file and one near its end.
  for (int64_t at : {int64_t{kBuffer + 1}, int64_t{kBuffer - 1}, int64_t{kBuffer + 500},
                     int64_t{kBuffer - 11}, int64_t{5}, int64_t{kBuffer + 999}}) {
    ASSERT_TRUE(file->seek(at)) << at;
    // A seek to the CR gives "\n", because the pair is translated as it is read; the other targets
    // give their own byte.
    EXPECT_EQ(file->getChar(),
              static_cast<unsigned char>(bytes[static_cast<std::size_t>(at)]) == '\r'
                  ? '\n'
                  : static_cast<unsigned char>(bytes[static_cast<std::size_t>(at)]))
        << at;
  }
}

// Unlike readLinePiece, readLine drops what lies beyond the limit, so the next call starts on a
// new line. Some lines are longer than the read buffer, and dropping the rest then takes several
// refills.
TEST_F(FileTest, ReadLineKeepsTheStartOfALongLineAndNeverSplitsIt) {
  struct Case {
    std::size_t length;
    std::size_t limit;
    const char* mode;
    const char* ending;
  } cases[] = {
      {11, 10, "rb", "\n"},
      {11, 10, "r", "\r\n"},
      {12, 10, "rb", "\r\n"},
      {5000, 1023, "rb", "\r\n"},
      {3 * kBuffer, 1023, "r", "\r\n"},
      {3 * kBuffer + 7, 127, "rb", "\n"},
      {kBuffer, 1023, "r", "\r\n"},
  };
  for (const Case& c : cases) {
    std::string longLine;
    for (std::size_t i = 0; i < c.length; ++i) longLine.push_back(static_cast<char>('a' + i % 26));
    std::unique_ptr<File> file = openWith("first\n" + longLine + c.ending + "last\n", c.mode);
    std::vector<std::string> lines = allLines(*file, c.limit);
    ASSERT_EQ(lines.size(), 3u) << c.length << " " << c.mode;
    EXPECT_EQ(lines[0], "first\n");
    // A line that was cut comes back without its line end: length 11 with limit 10 gives ten
    // characters and no "\n".
    EXPECT_EQ(lines[1], longLine.substr(0, c.limit)) << c.length;
    EXPECT_EQ(lines[2], "last\n");
  }
}

TEST_F(FileTest, LineViewsAreTheLinesReadLineGives) {
  // Lines of every kind: short, of exactly the limit, longer, across the
  // read buffer's end, the last one without a line end; in both modes.
  std::string text;
  for (std::size_t length : {0, 5, 9, 10, 11, 300}) text += std::string(length, 'a') + "\n";
  // The lines so far take 341 bytes. The b's and their CR LF bring the text to kBuffer - 1, so
  // only the c of "cross" still fits the first buffer and the rest of that line comes with the
  // second.
  text += std::string(kBuffer - text.size() - 3, 'b') + "\r\n" + "cross\r\n";
  // A line longer than the buffer can never lie in it whole.
  text += std::string(kBuffer + 5, 'c') + "\nend";
  for (const char* mode : {"rb", "r"}) {
    std::unique_ptr<File> reference = openWith(text, mode);
    std::vector<std::string> expected = allLines(*reference, 10);
    // Opened again without rewriting, so both ways of reading see the same bytes.
    std::unique_ptr<File> file = File::open(path(), mode);
    std::vector<std::string> seen;
    std::string spare;
    // A view owns no bytes, so each line is copied into seen before the next call can change what
    // the view points to.
    std::string_view line;
    while (file->readLineView(&line, 10, spare)) seen.emplace_back(line);
    EXPECT_EQ(seen, expected) << mode;
    EXPECT_TRUE(file->eof());
  }
}

TEST_F(FileTest, PeekShowsTheFileBytesWithoutConsumingThem) {
  std::unique_ptr<File> file = openWith("ab\r\ncd" + std::string(kBuffer, 'x'), "r");
  // peek may show more than was asked for, hence the cut to four bytes.
  EXPECT_EQ(file->peek(4).substr(0, 4), "ab\r\n") << "text mode's rule is not applied";
  EXPECT_EQ(file->getChar(), 'a');
  // Passes over the b. The CR LF is then next, and getChar reads it as one "\n" that moves the
  // position from 2 to 4.
  file->skip(1);
  EXPECT_EQ(file->tell(), 2);
  EXPECT_EQ(file->getChar(), '\n');
  // More than is left in the buffer: it is refilled, and the bytes before
  // stay where they were.
  EXPECT_GE(file->peek(kBuffer).size(), kBuffer);
  // Four bytes of the first fill were used, so it held too few for the large peek above; "cd"
  // still comes first after the refill.
  EXPECT_EQ(file->peek(2).substr(0, 2), "cd");
  EXPECT_EQ(file->tell(), 4);
  ASSERT_TRUE(file->seek(0, SEEK_END));
  // At the end of the file peek gives an empty view and sets end of file, just as a read would.
  EXPECT_TRUE(file->peek(1).empty());
  EXPECT_TRUE(file->eof());
}

TEST_F(FileTest, LastLineWithoutLineEnd) {
  std::unique_ptr<File> file = openWith("a\nlast", "r");
  EXPECT_EQ(allLines(*file, 100), (std::vector<std::string>{"a\n", "last"}));
  file = openWith("a\n" + std::string(20, 'z'), "rb");
  // The last line is cut to ten characters, and its other ten do not turn up as another line.
  EXPECT_EQ(allLines(*file, 10), (std::vector<std::string>{"a\n", std::string(10, 'z')}));
}

TEST_F(FileTest, SeekInsideAndOutsideTheReadBuffer) {
  std::string bytes;
  // The letters repeat every 23 bytes, which does not divide the buffer size, so landing one whole
  // buffer off gives other letters.
  for (std::size_t i = 0; i < 3 * kBuffer; ++i) bytes.push_back(static_cast<char>('A' + i % 23));
  std::unique_ptr<File> file = openWith(bytes, "rb");
  char got[4];
  ASSERT_EQ(file->read(got, 4), 4u);
  // Inside the buffer read ahead, then beyond it, then back before it.
  for (int64_t at : {int64_t{1}, int64_t{0}, int64_t{100}, int64_t{2 * kBuffer + 5},
                     int64_t{kBuffer - 2}, int64_t{3}, int64_t{3 * kBuffer - 4}}) {
    ASSERT_TRUE(file->seek(at)) << at;
    EXPECT_EQ(file->tell(), at);
    ASSERT_EQ(file->read(got, 4), 4u) << at;
    EXPECT_EQ(std::string(got, 4), bytes.substr(static_cast<std::size_t>(at), 4)) << at;
    EXPECT_EQ(file->tell(), at + 4);
  }
  // The last read ended at 3 * kBuffer, so six back from the reader is 3 * kBuffer - 6. The bytes
  // read ahead must not count as consumed.
  ASSERT_TRUE(file->seek(-6, SEEK_CUR));
  EXPECT_EQ(file->tell(), static_cast<int64_t>(3 * kBuffer - 6));
  ASSERT_TRUE(file->seek(-2, SEEK_END));
  // Two bytes are left where four are wanted; the short count sets end of file.
  ASSERT_EQ(file->read(got, 4), 2u);
  EXPECT_TRUE(file->eof());
  ASSERT_TRUE(file->seek(0));
  EXPECT_FALSE(file->eof()) << "seek clears end of file";
  // A target before the start of the file fails and sets the error as well.
  EXPECT_FALSE(file->seek(-1));
  EXPECT_TRUE(file->error());
}

// Reading three bytes pulls the small file into the buffer, which leaves the system's own position
// further on. The write must still go to offset 3, and the read after it must go on at 5, behind
// the new "ab".
TEST_F(FileTest, WriteAfterReadGoesWhereTheReaderStands) {
  std::unique_ptr<File> file = openWith("0123456789", "r+b");
  char got[3];
  ASSERT_EQ(file->read(got, 3), 3u);
  EXPECT_TRUE(file->write("ab"));
  EXPECT_EQ(file->tell(), 5);
  ASSERT_EQ(file->read(got, 3), 3u);
  EXPECT_EQ(std::string(got, 3), "567");
  ASSERT_TRUE(file->seek(1));
  EXPECT_TRUE(file->write("Z"));
  EXPECT_TRUE(file->close());
  EXPECT_EQ(readFile(path()), "0Z2ab56789");
}

TEST_F(FileTest, AppendStreamsTellTheEndAndAlwaysWriteThere) {
  writeFile(path(), "0123456789");
  std::unique_ptr<File> file = File::open(path(), "ab");
  ASSERT_NE(file, nullptr);
  // An append stream starts at the file's end and not at 0.
  EXPECT_EQ(file->tell(), 10);
  EXPECT_TRUE(file->write("abc"));
  EXPECT_EQ(file->tell(), 13);
  EXPECT_EQ(file->size(), 13);
  // Closes the first stream, so its bytes are in the file before the second one opens it.
  file.reset();

  file = File::open(path(), "a+b");
  ASSERT_TRUE(file->seek(0));
  char got[4];
  ASSERT_EQ(file->read(got, 4), 4u);
  EXPECT_EQ(std::string(got, 4), "0123");
  // The seek and the read moved only the reading position. X goes to the end, at 13, and the
  // stream then stands behind it at 14.
  EXPECT_TRUE(file->write("X"));
  EXPECT_EQ(file->tell(), 14);
  ASSERT_TRUE(file->seek(2));
  EXPECT_TRUE(file->write("Y\n"));
  EXPECT_EQ(file->tell(), 16);
  EXPECT_TRUE(file->close());
  EXPECT_EQ(readFile(path()), "0123456789abcXY\n");

  // Text append: the position counts the CR written for "\n".
  file = File::open(path(), "a");
  EXPECT_EQ(file->tell(), 16);
  EXPECT_TRUE(file->write("\n"));
  // One character written, two bytes further: 16 becomes 18.
  EXPECT_EQ(file->tell(), 18);
}

TEST_F(FileTest, TruncateKeepsThePositionAndDropsReadAhead) {
  std::unique_ptr<File> file = openWith("0123456789", "r+b");
  char got[2];
  ASSERT_EQ(file->read(got, 2), 2u);
  ASSERT_TRUE(file->truncate(5));
  EXPECT_EQ(file->tell(), 2);
  EXPECT_EQ(file->size(), 5);
  char rest[10];
  // The digits after the cut were already in the buffer; if they were kept, this read would return
  // eight bytes instead of three.
  EXPECT_EQ(file->read(rest, sizeof rest), 3u);
  EXPECT_EQ(std::string(rest, 3), "234");

  // Pending writes reach the file before it is cut.
  file = openWith("", "w+b");
  EXPECT_TRUE(file->write("abcdef"));
  ASSERT_TRUE(file->truncate(4));
  // The position stays at 6 although the file now ends at 4, so the next write would start beyond
  // the end.
  EXPECT_EQ(file->tell(), 6);
  EXPECT_TRUE(file->close());
  EXPECT_EQ(readFile(path()), "abcd");
}

TEST_F(FileTest, EndOfFileIsStickyUntilClearedOrSought) {
  std::unique_ptr<File> file = openWith("ab", "rb");
  char got[4];
  // Asking for four bytes and getting two is enough to set end of file; no further call is needed.
  EXPECT_EQ(file->read(got, 4), 2u);
  EXPECT_TRUE(file->eof());
  EXPECT_FALSE(file->error());
  EXPECT_EQ(file->getChar(), -1);
  EXPECT_TRUE(file->eof());
  file->clearError();
  EXPECT_FALSE(file->eof());
}

TEST_F(FileTest, LargeWritesPassThroughTheBuffer) {
  std::string bytes(3 * kBuffer + 17, 'w');
  // The newline is the first character after a full buffer's worth, so the translation has to work
  // beyond the first chunk of a large write.
  bytes[kBuffer] = '\n';
  std::unique_ptr<File> file = File::open(path(), "w");
  EXPECT_TRUE(file->write(bytes));
  // One "\n" became CR LF, which makes the file a byte longer than the text.
  EXPECT_EQ(file->tell(), static_cast<int64_t>(bytes.size() + 1));
  EXPECT_TRUE(file->sync());
  EXPECT_EQ(file->size(), static_cast<int64_t>(bytes.size() + 1));
  EXPECT_TRUE(file->close());
  std::string expected = bytes;
  expected.insert(kBuffer, "\r");
  EXPECT_EQ(readFile(path()), expected);
}

// Leaving the scope without close still writes out the buffer. A destructor returns nothing,
// though, so code that must know about a failed write has to call close.
TEST_F(FileTest, DestructorFlushes) {
  {
    std::unique_ptr<File> file = File::open(path(), "wb");
    file->write("kept");
  }
  EXPECT_EQ(readFile(path()), "kept");
}

}  // namespace
}  // namespace tavik
