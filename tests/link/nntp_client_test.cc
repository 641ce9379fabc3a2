/*
 * Checks the two text layers of the NNTP link without a network: cutting incoming bytes into
 * lines, and preparing an outgoing message for the wire. A fake stream feeds the line reader from
 * a string in pieces of a chosen size, so the same expectations can be run against different read
 * boundaries.
 */
#include "link/nntp_client.h"

#include <gtest/gtest.h>

#include "link/line_reader.h"

#include <algorithm>
#include <cstring>

namespace tavik {
namespace {

// Hands out its bytes a few at a time, as a network does.
class ChunkedStream : public ByteStream {
 public:
  ChunkedStream(std::string bytes, std::size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  long read(void* data, std::size_t size) override {
    // The smallest of the caller's room, the chunk and what is left. Once all bytes are handed out
    // this is 0, which the reader takes as the end of the connection.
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
  // Chunks of 1 part each CR from its LF, while 1000 exceeds the whole text, so one read can bring
  // several lines.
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
    ASSERT_EQ(reader.readLine(&line, 5), LineReader::Status::kLine) << "exactly the limit";
    EXPECT_EQ(line, "12345");
    // The limit counts the text without its line end: with 5, "12345" still passes and "123456"
    // does not.
    EXPECT_EQ(reader.readLine(&line, 5), LineReader::Status::kTooLong) << chunk;
  }
  ChunkedStream unended("no line end", 4);
  LineReader reader(&unended);
  std::string line;
  // Text cut off before its line end is reported as closed, not passed on as a line.
  EXPECT_EQ(reader.readLine(&line, 100), LineReader::Status::kClosed);
}

TEST(DotStuffed, DoublesLeadingDotsAndEndsWithTheDotLine) {
  struct Case {
    const char* message;
    const char* wire;
  };
  // A lone "." line in the message becomes "..", so it cannot be taken for the end mark. A missing
  // final line end is added first, and an empty message is just the end mark.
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
