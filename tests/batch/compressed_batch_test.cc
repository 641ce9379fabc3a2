// tavbatch on batches compressed by the usual tools, made from generated
// plain batches.

#include "batch/compressed_batch.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/batch/news_base_check.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

// Batches are generated as plain text, packed by the command-line compressors and put behind an
// announcing line, then handed to tavbatch in a fresh news base. Expected group contents come from
// the same generated articles, so the checks compare against the text from before compression. The
// cases cover intact batches for several tool and keyword pairs, bodies with bare carriage
// returns, and batches that cannot be unpacked. A test that needs a compressor is skipped where
// the tool is missing; the keyword check at the end calls the recognizer directly and needs none.
const char* const kTavbatch = "batch/tavbatch";

// The shell's "command -v" exits with 0 only when it finds the name; its output is discarded so
// that only the status counts.
bool toolAvailable(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The announcing line followed by what the tool makes of plain.
std::string compressWith(const std::string& tool, const std::string& keyword,
                         const std::string& plain) {
  TempDir scratch;
  writeFile(scratch.file("plain"), plain);
  // With -c and redirection the result has the same file name for each tool, whatever suffix the
  // tool would add itself.
  std::string command = tool + " -c < " + scratch.file("plain") + " > " + scratch.file("packed");
  // A failure is recorded without leaving the function, since an ASSERT cannot return from one
  // that yields a string.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return "#! " + keyword + "\n" + readFile(scratch.file("packed"));
}

std::vector<GeneratedArticle> someArticles(int count, const std::string& prefix) {
  ArticleOptions options;
  options.count = count;
  options.groups = {"comp.a", "misc.b"};
  options.unknownGroupRate = 0;
  options.idPrefix = prefix;
  options.maxBody = 30000;
  return generateArticles(options);
}

// These must cover the groups named in someArticles: byGroup drops a name it does not find here,
// and the text would be missing from the expectation.
const std::vector<Group> kGroups = {{"comp.a", "compa"}, {"misc.b", "miscb"}};

// Texts per group file, in filing order.
std::map<std::string, std::vector<std::string>> byGroup(const std::vector<GeneratedArticle>& all) {
  std::map<std::string, std::vector<std::string>> expected;
  for (const GeneratedArticle& article : all) {
    // A cross-posted article counts once for each group: "comp.a,misc.b" puts its text under both
    // compa and miscb.
    for (const std::string& name : groupNames(article.newsgroups)) {
      for (const Group& group : kGroups) {
        if (group.name == name) expected[group.file].push_back(article.text);
      }
    }
  }
  return expected;
}

struct Compressor {
  const char* tool;
  const char* keyword;
};

class CompressedBatch : public ::testing::TestWithParam<Compressor> {};

TEST_P(CompressedBatch, FilesExactlyAsThePlainBatch) {
  const Compressor& c = GetParam();
  if (!toolAvailable(c.tool)) GTEST_SKIP() << c.tool << " is not installed (scripts/install-deps)";
  auto articles = someArticles(40, c.tool);
  NewsBase base(kGroups);
  base.addBatch("packed", compressWith(c.tool, c.keyword, makeBatch(articles)));
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("Uncompressing " + base.newsDir() + "packed\n"), std::string::npos);
  auto expected = byGroup(articles);
  for (const Group& group : kGroups) {
    // A group that got no article yields an empty list here, so its file must then be empty too.
    expectGroupHolds(base, group.name, group.file, expected[group.file]);
  }
  EXPECT_FALSE(fileExists(base.newsDir() + "packed"));
  // The plain temporary goes once it is filed.
  for (const char* dir : {"", "spool/articles/"}) {
    // grep prints nothing when no name matches, so an empty listing means that no temporary is
    // left in either directory.
    std::string listing = commandOutput("ls -A " + base.root() + dir + " | grep tavbatch-");
    EXPECT_EQ(listing, "") << dir;
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, CompressedBatch,
                         ::testing::Values(Compressor{"gzip", "gunbatch"},
                                           Compressor{"gzip", "cunbatch"},
                                           Compressor{"compress", "cunbatch"},
                                           Compressor{"bzip2", "bunbatch"},
                                           Compressor{"xz", "xunbatch"}),
                         [](const auto& info) {
                           // Test names must be unique, and gzip appears twice: the keyword tells
                           // gzip_gunbatch from gzip_cunbatch.
                           return std::string(info.param.tool) + "_" + info.param.keyword;
                         });

// Servers compress the batches they count byte for byte: bare carriage
// returns in a body are counted there too.
TEST(CompressedBatch, BareCarriageReturnsAreCountedAsBytes) {
  if (!toolAvailable("gzip")) GTEST_SKIP() << "gzip is not installed";
  std::vector<std::string> texts;
  std::string plain;
  for (const char* id : {"<cr1@h>", "<cr2@h>", "<cr3@h>"}) {
    texts.push_back(makeArticle({"Newsgroups: comp.a", std::string("Message-ID: ") + id},
                                "bare\rreturn in " + std::string(id) + "\n"));
    // The count includes the carriage return: the body for <cr1@h> is 23 bytes, but 22 without it.
    // A reader that left it out would look for the next batch line in the wrong place.
    plain += "#! rnews " + std::to_string(texts.back().size()) + "\n" + texts.back();
  }
  NewsBase base(kGroups);
  base.addBatch("packed", compressWith("gzip", "gunbatch", plain));
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  expectGroupHolds(base, "comp.a", "compa", texts);
  EXPECT_FALSE(fileExists(base.newsDir() + "packed"));
}

TEST(CompressedBatch, UndecodableBatchIsKeptAndTheRunGoesOn) {
  if (!toolAvailable("gzip")) GTEST_SKIP() << "gzip is not installed";
  auto good = someArticles(5, "good");
  auto lost = someArticles(5, "lost");
  std::string truncated = compressWith("gzip", "gunbatch", makeBatch(lost));
  // The announcing line survives at the front, while the end of the gzip stream, with its
  // checksum, is gone.
  truncated.resize(truncated.size() / 2);
  std::string garbage = compressWith("gzip", "gunbatch", makeBatch(lost));
  // The line "#! gunbatch" takes 12 bytes with its line end, so index 40 is 28 bytes into the gzip
  // stream, past the 10-byte fixed header. The keyword stays readable and the damage falls behind
  // it.
  garbage[40] ^= 0x55;
  garbage[41] ^= 0x55;
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"a-truncated", truncated},
      {"b-damaged", garbage},
      {"c-plain-under-a-compressed-name", "#! cunbatch\n" + makeBatch(lost)},
      {"d-nothing-after-the-line", "#! xunbatch\n"},
  };
  NewsBase base(kGroups);
  for (const auto& [name, bytes] : bad) base.addBatch(name, bytes);
  base.addBatch("z-good", compressWith("gzip", "gunbatch", makeBatch(good)));
  ProgramResult result = base.run(kTavbatch);
  // Four batches fail here, yet the run as a whole must still report success.
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  for (const auto& [name, bytes] : bad) {
    std::string path = base.newsDir() + name;
    // The match ends at the colon and blank, leaving the wording of the reason open.
    EXPECT_NE(result.out.find("Cannot uncompress " + path + ": "), std::string::npos)
        << name << "\n" << result.out;
    EXPECT_TRUE(fileExists(path)) << name;
  }
  // What a damaged stream gave before its fault is not filed either: the
  // batch is offered whole again.
  auto expected = byGroup(good);
  for (const Group& group : kGroups) {
    // The comparison is exact, so a single article from the lost set in a group file would fail
    // it.
    expectGroupHolds(base, group.name, group.file, expected[group.file]);
  }
}

TEST(CompressedBatch, KeywordIsMatchedWithoutCaseOnTheFirstLineOnly) {
  EXPECT_TRUE(isCompressedBatchLine("#! cunbatch\n"));
  EXPECT_TRUE(isCompressedBatchLine("#! GUNBATCH\n"));
  EXPECT_FALSE(isCompressedBatchLine("#! rnews 12\n"));
  EXPECT_FALSE(isCompressedBatchLine("#! zunbatch\n"));
  // The blank after "#!" is part of the form, so a known keyword without it does not count.
  EXPECT_FALSE(isCompressedBatchLine("#!cunbatch\n"));
}

}  // namespace
}  // namespace tavik::testing
