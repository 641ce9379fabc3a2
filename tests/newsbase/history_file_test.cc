#include "newsbase/history_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "tests/support/temp_dir.h"

namespace tavik {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const char kHistory[] =
    "<20261223073047.GA12345@host> 1766476800 comp.lang.c 00000001  misc.test 00000004  \r\n"
    " 1766476800 junk 00000002  \r\n"
    "<no-brackets 1766476800 junk 00000003  \n"
    "<Mixed.Case@Host> 1766476900 junk 00000004  \n"
    "x<inside@host> 1766476900 junk 00000005  \r\n"
    "<last@host> 1766476999 junk 00000006  ";

class HistorySetTest : public ::testing::TestWithParam<const char*> {
 protected:
  TempDir dir;
};

TEST_P(HistorySetTest, ReadsOnlyAngleBracketLinesAndEndsAtTheEnd) {
  writeFile(dir.file("history.snw"), kHistory);
  std::unique_ptr<File> file = File::open(dir.file("history.snw"), GetParam());
  ASSERT_NE(file, nullptr);
  HistorySet set;
  ASSERT_TRUE(set.read(*file));
  EXPECT_EQ(set.size(), 4u);
  EXPECT_EQ(file->tell(), static_cast<int64_t>(sizeof kHistory - 1));
  struct Case {
    const char* identifier;
    bool known;
  } cases[] = {
      {"<20261223073047.GA12345@host>", true},
      {"<20261223073047.GA12345@host>\r\n", true},
      {"<20261223073047.GA12399@host>", false},
      {"<20261223073047.ga12345@host>", false},
      {"<Mixed.Case@Host>", true},
      {"<mixed.case@host>", false},
      {"<no-brackets", true},
      {"<inside@host>", false},
      {"<last@host>", true},
      {"", false},
      {"<20261223073047.GA12345@host", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set.contains(c.identifier), c.known) << c.identifier;
  }

  // Ready for appending after the last line.
  ASSERT_TRUE(file->write("\n<new@host> 1 junk 00000007  \n"));
  ASSERT_TRUE(file->close());
  EXPECT_EQ(readFile(dir.file("history.snw")).substr(sizeof kHistory - 1),
            std::string(GetParam()[1] == 'b' || GetParam()[2] == 'b'
                            ? "\n<new@host> 1 junk 00000007  \n"
                            : "\r\n<new@host> 1 junk 00000007  \r\n"));
}

INSTANTIATE_TEST_SUITE_P(Modes, HistorySetTest, ::testing::Values("a+", "a+b", "r+b"));

TEST(HistorySetAddTest, AddedIdentifiersAreFoundByTheirIdentifierAlone) {
  HistorySet set;
  EXPECT_FALSE(set.contains("<a@b>"));
  set.add("<a@b> 1766476800 junk 00000001  \r\n");
  EXPECT_TRUE(set.contains("<a@b>"));
  EXPECT_TRUE(set.contains("<a@b>\t"));
  EXPECT_EQ(messageIdKey("<a@b>\r\n"), "<a@b>");
  EXPECT_EQ(messageIdKey("<a@b>"), "<a@b>");
  EXPECT_EQ(messageIdKey(" <a@b>"), "");
}

TEST(HistorySetAddTest, KeyEndsAtTheFirstBlankTabOrLineEnd) {
  // Ends at every distance from an eight-byte boundary; other control
  // characters belong to the key.
  for (std::size_t length = 1; length < 20; ++length) {
    std::string key = "<" + std::string(length, 'k');
    for (const char* end : {" 1", "\t1", "\r\n", "\n", ""}) {
      EXPECT_EQ(messageIdKey(key + end), key) << length << " " << end;
    }
    std::string withControl = key + "\x01\x7f\x80z";
    EXPECT_EQ(messageIdKey(withControl + " 1"), withControl) << length;
  }
}

TEST(HistorySetReadTest, EveryLineCountsWhereverTheReadBufferEnds) {
  // Short lines make the table's first size too small, and lines cross the
  // stream's read buffer at every offset.
  TempDir dir;
  std::string text;
  std::vector<std::string> ids;
  for (int i = 0; text.size() < 3 * 64 * 1024; ++i) {
    ids.push_back("<" + std::to_string(i) + ">");
    text += ids.back() + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? " 1 g 00000001  \n" : "\n");
  }
  text += "<last>";  // no line end
  writeFile(dir.file("h"), text);
  std::unique_ptr<File> file = File::open(dir.file("h"), "a+");
  HistorySet set;
  ASSERT_TRUE(set.read(*file));
  EXPECT_EQ(set.size(), ids.size() + 1);
  for (const std::string& id : ids) ASSERT_TRUE(set.contains(id)) << id;
  EXPECT_TRUE(set.contains("<last>"));
  EXPECT_FALSE(set.contains("<" + std::to_string(ids.size()) + ">"));
}

TEST(HistorySetAddTest, LongLineIsOneIdentifier) {
  TempDir dir;
  std::string longId = "<" + std::string(1500, 'x') + "@host>";
  writeFile(dir.file("h"), longId + " 1 junk 00000001  \r\n<" + std::string(1100, 'y') +
                               "<tail@host> 1 junk 2  \r\n<short@host> 1 junk 3  \r\n");
  std::unique_ptr<File> file = File::open(dir.file("h"), "a+");
  HistorySet set;
  ASSERT_TRUE(set.read(*file));
  EXPECT_EQ(set.size(), 3u);
  EXPECT_FALSE(set.contains("<tail@host>")) << "the tail of a long line is not a line";
  EXPECT_TRUE(set.contains("<short@host>"));
}

// Opens files as the system does, but says whether they can be read at an
// offset (from several threads), and fails those reads from an offset on.
class OffsetReads : public FileSystemWrapper {
 public:
  explicit OffsetReads(bool canReadAt, int64_t failFrom = -1)
      : FileSystemWrapper(posixFileSystem()), canReadAt_(canReadAt), failFrom_(failFrom) {
    FileSystem::setCurrent(this);
  }
  ~OffsetReads() override { FileSystem::setCurrent(nullptr); }

  std::unique_ptr<RawFile> wrapOpened(std::unique_ptr<RawFile> raw, const std::string&,
                                      const OpenFlags&) override {
    return std::make_unique<Raw>(std::move(raw), canReadAt_, failFrom_);
  }

 private:
  class Raw : public RawFileWrapper {
   public:
    Raw(std::unique_ptr<RawFile> target, bool canReadAt, int64_t failFrom)
        : RawFileWrapper(std::move(target)), canReadAt_(canReadAt), failFrom_(failFrom) {}
    long readAt(void* d, std::size_t n, int64_t offset) override {
      if (!canReadAt_) return -1;
      if (failFrom_ >= 0 && offset + static_cast<int64_t>(n) > failFrom_) return -1;
      return target().readAt(d, n, offset);
    }
    bool canReadAt() const override { return canReadAt_; }

   private:
    bool canReadAt_;
    int64_t failFrom_;
  };

  bool canReadAt_;
  int64_t failFrom_;
};

// What a history holds, line by line as readLine keeps them.
std::set<std::string> keysOfLines(const std::string& text) {
  std::set<std::string> keys;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text[at] == '<') {
      keys.emplace(messageIdKey(
          std::string_view(text).substr(at, std::min(end - at, HistorySet::kLineLimit))));
    }
    at = end;
  }
  return keys;
}

// With inner "<", a line's tail read as a line of its own would show.
std::string identifier(std::mt19937& random, std::size_t length, bool inner = false) {
  std::string id = "<";
  while (id.size() + 1 < length) {
    id += inner && random() % 2 == 0 ? '<' : static_cast<char>('a' + random() % 26);
  }
  return id + ">";
}

// Histories whose lines fall across regions and read blocks in every way.
std::string mixedHistory(bool finalLineEnd) {
  std::mt19937 random(20);
  std::vector<std::string> ids;
  std::string text;
  while (text.size() < 200 * 1024) {
    const std::size_t kind = random() % 12;
    std::string id = identifier(random, 20 + random() % 40);
    if (kind == 0 && !ids.empty()) id = ids[random() % ids.size()];  // a duplicate
    if (kind == 1) id = identifier(random, 1020 + random() % 6);     // about the line limit
    ids.push_back(id);
    switch (kind) {
      case 2:
        text += " " + id + " 1 junk 00000001  \r\n";
        break;
      case 3:
        text += "x" + id + "\n";
        break;
      case 4:
        text += "\n";
        break;
      case 5:
        text += id + "\t1\n";
        break;
      case 6:
        text += id + "\n";
        break;
      case 7:  // a short key, then more than a read block of the line
        text += id + " " + std::string(3000 + random() % 3000, 'y') + "<tail@x>\r\n";
        break;
      case 8:
        text += identifier(random, 1500 + random() % 6000) + " 1 junk 00000001  \n";
        break;
      default:
        text += id + " 1766476800 junk 00000001  misc.test 00000004  \r\n";
        break;
    }
  }
  text += finalLineEnd ? "<last@host> 1 junk 2  \n" : "<last@host> 1 junk 2  ";
  return text;
}

std::string keysAlone() {
  // Keys nearly as long as their lines: each region's keys fill its part of
  // the text block almost to the next region's.
  std::mt19937 random(21);
  std::string text;
  while (text.size() < 100 * 1024) text += identifier(random, 300 + random() % 723) + "\n";
  return text;
}

std::string longLines() {
  std::mt19937 random(22);
  std::string text;
  for (int i = 0; i < 12; ++i) text += identifier(random, 5000 + random() % 4000, true) + "\r\n";
  return text;
}

std::string shortLines() {
  // Far more identifiers than the file's size suggests: the table must
  // grow in the middle of the read.
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "<" + std::to_string(i % 30000) + ">\n";
  return text;
}

std::string fewIdentifiersOften() {
  std::string text;
  for (int i = 0; i < 20000; ++i)
    text += "<same" + std::to_string(i % 7) + "@host> 1 junk 00000001  \r\n";
  return text;
}

struct History {
  const char* name;
  std::string text;
};

std::vector<History> histories() {
  return {
      {"mixed", mixedHistory(true)},
      {"no final line end", mixedHistory(false)},
      {"keys alone", keysAlone()},
      {"long lines", longLines()},
      {"short lines", shortLines()},
      {"few identifiers often", fewIdentifiersOften()},
      {"one long line", "<" + std::string(70000, 'z')},
      {"line ends only", std::string(9000, '\n')},
      {"empty", ""},
  };
}

struct Way {
  const char* name;
  bool wrapped;  // through a file system that cannot read at an offset
  unsigned threads;
};

TEST(HistorySetReadTest, EveryWayOfReadingFindsTheSameIdentifiers) {
  TempDir dir;
  const Way ways[] = {{"serially", true, 1},
                      {"one thread", false, 1},
                      {"three threads", false, 3},
                      {"eight threads", false, 8}};
  for (const History& history : histories()) {
    writeFile(dir.file("h"), history.text);
    const std::set<std::string> expected = keysOfLines(history.text);
    // Probes: the key wherever a "<" stands, at a line start or not, and
    // each expected key one byte shorter and longer.
    std::vector<std::string> probes;
    for (std::size_t at = history.text.find('<'); at != std::string::npos;
         at = history.text.find('<', at + 1)) {
      probes.emplace_back(messageIdKey(std::string_view(history.text).substr(at, 1100)));
    }
    for (const std::string& key : expected) {
      probes.push_back(key.substr(0, key.size() - 1));
      probes.push_back(key + "x");
    }
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(history.name) + ", " + way.name);
      std::unique_ptr<OffsetReads> wrapper;
      if (way.wrapped) wrapper = std::make_unique<OffsetReads>(false);
      std::unique_ptr<File> file = File::open(dir.file("h"), "a+");
      ASSERT_NE(file, nullptr);
      HistorySet set;
      // Small regions and blocks, so that lines cross both everywhere.
      set.setLoading({way.threads, 4096, 0});
      ASSERT_TRUE(set.read(*file));
      EXPECT_EQ(file->tell(), static_cast<int64_t>(history.text.size()));
      EXPECT_EQ(set.size(), expected.size());
      std::size_t wrong = 0;
      for (const std::string& probe : probes) {
        if (set.contains(probe) != (expected.count(probe) > 0) && ++wrong <= 3) {
          ADD_FAILURE() << probe.substr(0, 80) << " (" << probe.size() << " bytes)";
        }
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
}

TEST(HistorySetReadTest, AddsAfterAParallelReadKeepWhatWasRead) {
  // The text block has holes after a parallel read; adds go after them,
  // and enough of them move the block and grow the table.
  TempDir dir;
  const std::string text = mixedHistory(false);
  writeFile(dir.file("h"), text);
  std::unique_ptr<File> file = File::open(dir.file("h"), "a+");
  HistorySet set;
  set.setLoading({4, 4096, 0});
  ASSERT_TRUE(set.read(*file));
  const std::set<std::string> read = keysOfLines(text);
  std::vector<std::string> added;
  for (int i = 0; i < 30000; ++i) {
    added.push_back("<added" + std::to_string(i) + "@" + std::string(i % 50, 'h') + ">");
    set.add(added.back() + " 1 junk 00000001  \r\n");
  }
  EXPECT_EQ(set.size(), read.size() + added.size());
  for (const std::string& key : read) ASSERT_TRUE(set.contains(key)) << key.substr(0, 80);
  for (const std::string& key : added) ASSERT_TRUE(set.contains(key)) << key;
}

TEST(HistorySetReadTest, FailedReadAtAnOffsetIsReported) {
  TempDir dir;
  writeFile(dir.file("h"), fewIdentifiersOften());
  OffsetReads failing(true, 300000);
  std::unique_ptr<File> file = File::open(dir.file("h"), "a+");
  HistorySet set;
  set.setLoading({3, 4096, 0});
  EXPECT_FALSE(set.read(*file));
  EXPECT_TRUE(set.contains("<same1@host>")) << "what was read before the failure counts";
}

}  // namespace
}  // namespace tavik
