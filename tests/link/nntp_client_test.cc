/*
 * Checks how NNTP text is framed and parsed, without a network: line splitting under a length
 * limit, numbers in replies, escaping for display, the Message-ID search and dot-stuffing. The
 * LineReader tests read from ChunkedStream, which serves a fixed string in small pieces, so that
 * line ends and limits fall on different read boundaries. The other tests hand strings straight to
 * the functions, mostly from tables of input and expected result.
 */
#include "link/nntp_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "link/article_id.h"
#include "link/line_reader.h"

namespace tavik {
namespace {

// Hands out its bytes a few at a time, as a network does.
class ChunkedStream : public ByteStream {
 public:
  ChunkedStream(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  long read(void* data, std::size_t size) override {
    // Once all bytes are handed out n is 0, the end of the stream, which readLine reports as
    // kClosed.
    std::size_t n = std::min({size, chunk_, bytes_.size() - at_});
    std::memcpy(data, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<long>(n);
  }
  bool writeAll(const void*, std::size_t) override { return true; }
  std::string errorText() const override { return "none"; }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t at_ = 0;
};

TEST(LineReader, SplitsLinesAcrossReadsAndBoundsThem) {
  // With a chunk of 1 a CR and its LF arrive in separate reads; 1000 is more than the whole text.
  for (std::size_t chunk : {1u, 3u, 1000u}) {
    ChunkedStream stream("200 hello\r\nbare lf\n\r\n12345\r\n123456\r\ntail", chunk);
    LineReader reader(&stream);
    std::string line;
    ASSERT_EQ(reader.readLine(&line, 5 + 100), LineReader::Status::kLine);
    EXPECT_EQ(line, "200 hello");
    ASSERT_EQ(reader.readLine(&line, 100), LineReader::Status::kLine);
    EXPECT_EQ(line, "bare lf");
    ASSERT_EQ(reader.readLine(&line, 100), LineReader::Status::kLine);
    EXPECT_EQ(line, "");
    // The line end does not count towards the limit: "12345" passes with 5, "123456" below does
    // not.
    ASSERT_EQ(reader.readLine(&line, 5), LineReader::Status::kLine) << "exactly the limit";
    EXPECT_EQ(line, "12345");
    EXPECT_EQ(reader.readLine(&line, 5), LineReader::Status::kTooLong) << chunk;
  }
  // Text cut off before its LF is not handed out as a line, so half a reply cannot pass for a
  // whole one.
  ChunkedStream unended("no line end", 4);
  LineReader reader(&unended);
  std::string line;
  EXPECT_EQ(reader.readLine(&line, 100), LineReader::Status::kClosed);
}

// An over-long line leaves the reader inside it, never past its end, so
// skipLine drops that line and no other.
TEST(LineReader, SkipLineDropsTheRestOfAnOverLongLineWithinItsBudget) {
  for (std::size_t chunk : {1u, 4u, 1000u}) {
    ChunkedStream stream("123456\nnext\r\n1234567\r\nafter\n" + std::string(50, 'x') + "\n", chunk);
    LineReader reader(&stream);
    std::string line;
    std::size_t dropped = 0;
    ASSERT_EQ(reader.readLine(&line, 5), LineReader::Status::kTooLong) << chunk;
    ASSERT_EQ(reader.skipLine(100, &dropped), LineReader::Status::kLine);
    // How much of the line readLine took before it gave up may differ with the chunk, so only the
    // sum is checked: the 6 digits, without the LF.
    EXPECT_EQ(line.size() + dropped, 6u) << chunk;
    ASSERT_EQ(reader.readLine(&line, 5), LineReader::Status::kLine);
    EXPECT_EQ(line, "next") << chunk;
    ASSERT_EQ(reader.readLine(&line, 5), LineReader::Status::kTooLong);
    ASSERT_EQ(reader.skipLine(100, &dropped), LineReader::Status::kLine);
    // Seven digits and the CR make 8; again the LF is not counted.
    EXPECT_EQ(line.size() + dropped, 8u) << "the CR is dropped with the rest";
    ASSERT_EQ(reader.readLine(&line, 5), LineReader::Status::kLine);
    EXPECT_EQ(line, "after");
    ASSERT_EQ(reader.readLine(&line, 5), LineReader::Status::kTooLong);
    // The line has 50 characters and the budget is 20, so skipLine stops inside the line after
    // dropping exactly 20.
    EXPECT_EQ(reader.skipLine(20, &dropped), LineReader::Status::kTooLong);
    EXPECT_EQ(dropped, 20u);
  }
}

TEST(ReplyNumbers, AreCheckedBeforeUse) {
  struct Case {
    const char* line;
    bool parses;
    long low, high;
  };
  // Runs of blanks are accepted, and so is low 1 with high 0, the form of an empty group.
  // 2147483647 is the largest number taken; one more is refused, not wrapped. A number must end at
  // a blank, so "3\x1b" fails.
  const Case cases[] = {
      {"211 3 1 3 misc.test", true, 1, 3},
      {"211  0   1  0", true, 1, 0},
      {"211 5 1 2147483647 g", true, 1, 2147483647},
      {"211 5 1 2147483648 g", false, 0, 0},
      {"211 5 1 99999999999999999999 g", false, 0, 0},
      {"211 5 -1 3 g", false, 0, 0},
      {"211 5 1", false, 0, 0},
      {"211", false, 0, 0},
      {"211 5 1 3\x1b g", false, 0, 0},
  };
  for (const Case& c : cases) {
    GroupInfo info;
    ASSERT_EQ(parseGroupReply(c.line, &info), c.parses) << c.line;
    if (!c.parses) continue;
    EXPECT_EQ(info.low, c.low) << c.line;
    EXPECT_EQ(info.high, c.high) << c.line;
  }
  EXPECT_EQ(articleNumberOf({220, "220 17 <a@b>"}), 17);
  EXPECT_EQ(articleNumberOf({220, "220 <a@b>"}), std::nullopt);
  // This is 2 to the power of 63, one more than a signed 64-bit number holds; the result is no
  // number, not a negative one.
  EXPECT_EQ(articleNumberOf({220, "220 9223372036854775808 <a@b>"}), std::nullopt);
}

TEST(Printable, EscapesControlsAndCutsTheLine) {
  // The tab stays. ESC and 0x9b, which can both start a terminal control sequence, are written out
  // as hex, the latter also in its UTF-8 form c2 9b.
  EXPECT_EQ(printable("403 \x1b[2J\x9b\xc2\x9b ok\tx"), "403 \\x1b[2J\\x9b\\xc2\\x9b ok\tx");
  EXPECT_EQ(printable(std::string(300, 'a')), std::string(200, 'a'));
}

TEST(ArticleMessageId, ComesFromTheArticlesOwnHeader) {
  struct Case {
    const char* article;
    const char* id;
  };
  // The header name matches in any case, blanks around the ID are trimmed and the last of two IDs
  // wins. The search ends at the empty line, so an ID in the body is not found.
  const Case cases[] = {
      {"Path: x\nMessage-ID: <a@b>\n\nbody\n", "<a@b>"},
      {"message-id:\t <a@b> \r\nSubject: s\n\n", "<a@b>"},
      {"Message-ID: <first@b>\nMessage-ID: <last@b>\n\n", "<last@b>"},
      {"Subject: s\n\nMessage-ID: <in-body@b>\n", ""},
      {"Subject: s\nX-Message-ID: <other@b>\n\n", ""},
      {"Message-ID:\n\n", ""},
      {"", ""},
      {"Message-ID: <unended@b>", "<unended@b>"},
  };
  for (const Case& c : cases) EXPECT_EQ(articleMessageId(c.article), c.id) << c.article;
}

TEST(DotStuffed, DoublesLeadingDotsAndEndsWithTheDotLine) {
  struct Case {
    const char* message;
    const char* wire;
  };
  // LF and CR LF both leave as CR LF. A line of one dot becomes "..", or it would end the article
  // early. A missing last line end is added first, so that the closing dot stands on its own line;
  // an empty message is that line alone.
  for (const Case& c : std::initializer_list<Case>{
           {"a\n.b\n..c\n", "a\r\n..b\r\n...c\r\n.\r\n"},
           {"a\r\n.\r\nb\r\n", "a\r\n..\r\nb\r\n.\r\n"},
           {"no final line end", "no final line end\r\n.\r\n"},
           {"", ".\r\n"},
           {"mid.dot\n", "mid.dot\r\n.\r\n"},
       }) {
    EXPECT_EQ(dotStuffed(c.message), c.wire) << c.message;
  }
}

}  // namespace
}  // namespace tavik
