// Writes seed inputs for every fuzz target into <dir>/<target>/: batches
// from the test generator, and the stored files a real tavbatch run makes
// of them (group files, indexes, SNEWS indexes, history, active file), in
// the input layouts of fuzz_entries.h.

#include <cstdio>
#include <string>
#include <vector>

#include "batch/unbatcher.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/scratch_base.h"
#include "tests/support/batch_generator.h"

namespace {

using tavik::fuzz::kPartSeparator;
using tavik::fuzz::makeDirectory;
using tavik::fuzz::readWholeFile;
using tavik::fuzz::writeWholeFile;

std::string outDir;

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
  makeDirectory(outDir + target);
  writeWholeFile(outDir + target + "/" + name, bytes);
}

// Each value keeps only its low eight bits: -1 becomes 0xFF and 256 becomes 0, so larger numbers
// must be split by the caller.
std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text += static_cast<char>(v);
  return text;
}

// Puts the separator between parts only. An empty part still takes its place, so the later ones
// keep their positions.
std::string join(std::initializer_list<std::string> parts) {
  std::string text;
  bool first = true;
  for (const std::string& part : parts) {
    if (!first) text += kPartSeparator;
    text += part;
    first = false;
  }
  return text;
}

// Files a generated batch into the scratch news base with a real run.
void fileBatch(tavik::fuzz::ScratchBase& base, const std::string& batch, bool snewsCompat) {
  // Empties the base first, so the stored files hold this batch alone and nothing of earlier
  // seeds.
  base.reset();
  base.settings().snewsCompat.set(snewsCompat ? "1" : "0");
  writeWholeFile(base.newsDir() + "seed", batch);
  tavik::Unbatcher unbatcher(base.settings());
  char name[] = "tavbatch";
  char* argv[] = {name, nullptr};
  if (unbatcher.run(1, argv) != 0) tavik::fuzz::broken("seed batch not filed");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
    return 2;
  }
  outDir = std::string(argv[1]) + "/";
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;

  tavik::testing::ArticleOptions options;
  options.groups = {"comp.a", "comp.b", "misc.test"};
  options.minBody = 40;
  options.maxBody = 600;
  options.longReferences = 300;
  for (uint32_t s = 1; s <= 6; ++s) {
    options.seed = s;
    // Gives 3, 5, 7, 1, 3 and 5 articles for s from 1 to 6.
    options.count = 1 + static_cast<int>(s % 4) * 2;
    options.idPrefix = "seed" + std::to_string(s);
    std::vector<tavik::testing::GeneratedArticle> articles = tavik::testing::generateArticles(options);
    const bool crlf = s % 3 == 0;
    std::string batch = tavik::testing::makeBatch(articles, crlf);
    std::string tag = std::to_string(s);
    seed("batch", "gen" + tag, bytes({static_cast<int>(s % 2)}) + batch);
    // Bit 2 passes -d, and the same batch goes into both files, so every article arrives twice.
    seed("batch", "gen" + tag + "-twice", bytes({static_cast<int>(s % 2) | 2}) + join({batch, batch}));
    // The text size is sent as two bytes, low one first: 700 becomes 0xBC, 0x02.
    seed("article_scanner", "gen" + tag, bytes({2 | 16, static_cast<int>(articles[0].text.size() & 0xFF),
                                                 static_cast<int>(articles[0].text.size() >> 8)}) +
                                              articles[0].text);

    auto& base = tavik::fuzz::scratchBase();
    const bool snewsCompat = s % 2 == 1;
    fileBatch(base, batch, snewsCompat);
    const std::string group = readWholeFile(base.newsbase("compa"));
    const std::string index = readWholeFile(base.newsbase("compa", ".cdx"));
    const std::string snews = readWholeFile(base.newsbase("compa", ".idx"));
    const std::string history = readWholeFile(base.baseDir() + "history.snw");
    const std::string active = readWholeFile(base.baseDir() + "active");
    const int records = static_cast<int>(index.size() / 24);
    seed("active_file", "gen" + tag, active);
    seed("history_batch", "gen" + tag, history);
    // In the order fuzzHistoryExpire reads them: days 5, 0, -1 and 10, verbosity, 30 history days
    // and high 8.
    seed("history_expire", "gen" + tag, bytes({5, 0, -1, 10, static_cast<int>(s % 3), 30, 8}) + history);
    seed("article_scanner", "group" + tag,
         bytes({(snewsCompat ? 4 : 0) | 16, 0, 0}) + group);
    // No article of this batch went to comp.a, so the seeds below would have no record to work on.
    if (records == 0) continue;
    // The index gets up to 30 of its own bytes again, at most one whole 24-byte record and part of
    // another, and the SNEWS index an unfinished line, so the input has tails that do not fit the
    // rest.
    seed("index", "gen" + tag, bytes({0, records > 1 ? records - 1 : 0, snewsCompat}) +
                                   join({index + index.substr(0, 30), snews + "0000", group}));
    seed("reader_index", "gen" + tag, bytes({records}) + join({index, group}));
    // Low 0 and cutoff byte 2 set the cutoff to 2. The flags are 19 for odd s, with SnewsCompat,
    // update and archive, and 2 for even s, update alone.
    seed("snews_expire", "gen" + tag,
         bytes({0, records, 2, (snewsCompat ? 1 : 0) | 2 | (s % 2 ? 16 : 0)}) + join({index, snews, group}));
    if (snewsCompat) {
      // There is no active file here, so fuzzSnewsConvert calls reindexGroup itself with the
      // record count.
      seed("snews_convert", "gen" + tag, bytes({records, 0, static_cast<int>(s % 2)}) + join({snews, group}));
      // The third part is an active file, which selects the whole-program path; the count word is
      // not used there and stays 0.
      seed("snews_convert", "run" + tag,
           bytes({0, 0, static_cast<int>(s % 2)}) +
               join({snews, group,
                     "junk junk 00000000 00000000 y\r\ncomp.a compa 00000000 " +
                         std::to_string(records) + " y\r\n"}));
    }
  }
  // The remaining seeds are built from text alone and need no news base.
  tavik::fuzz::releaseScratchBase();

  // Batches as servers write them: counts of every byte with bare carriage
  // returns, a quoted batch line, empty articles, hostile Message-IDs, a
  // group named twice, an article repeated in a second batch.
  auto counted = [](const std::string& text) {
    return "#! rnews " + std::to_string(text.size()) + "\n" + text;
  };
  using tavik::testing::makeArticle;
  const std::string bare = makeArticle({"Newsgroups: comp.a", "Message-ID: <cr@site>"}, "a\rb\n");
  const std::string planted = makeArticle({"Newsgroups: misc.test", "Message-ID: <p@site>"}, "x\n");
  // The body holds a complete batch line and article. The outer byte count covers them, so they
  // must stay text and not be filed in misc.test.
  const std::string quoting =
      makeArticle({"Newsgroups: comp.b", "Message-ID: <q@site>"}, "see\r\n" + counted(planted));
  seed("batch", "bare-cr", bytes({0}) + counted(bare) + counted(quoting) + counted(bare));
  // The second empty article is followed by a stray line end outside its count.
  seed("batch", "empty", bytes({1}) + "#! rnews 0\n" + counted(bare) + "#! rnews 0\n\n");
  // Blanks in the identifier make it look like a history line with date 100 and number 2 in
  // misc.test; copied as it stands, it would list a copy that does not exist.
  const std::string evil =
      makeArticle({"Newsgroups: comp.a", "Message-ID: <evil@x> 100 misc.test 00000002"}, "e\n");
  const std::string twice = makeArticle({"Newsgroups: comp.a,comp.a,COMP.A", "Message-ID: <t@site>"}, "t\n");
  seed("batch", "hostile", bytes({0}) + join({counted(evil) + counted(twice), counted(twice) + counted(bare)}));

  seed("active_file", "hand", "junk junk 00000000 00000000 y\r\ncomp.a compa 00000005 00000009 y\n\x1a\n");
  seed("ini", "hand",
       "# comment\r\n[section]\r\nUserID = someone_long\r\n  Name = indented\r\nTabWidth=4x\r\n"
       "BaseDir = spool\\news\r\nHome = \r\nColorDefault = 1,2;3 4 5 6 7 255\r\nQuoteMark =  >> \r\n"
       "organization = Org\r\nMaxArticleSize = 100\r\n");
  seed("ini", "full",
       "UserID = u\nOrganisation = o\nSignature = s\nDomain = d\nNodeName = n\nEditor = e\n"
       "BaseDir = spool/news/\nSnewsCompat = 0\nMailDir = spool/mail\n");
  seed("terminal_input", "keys",
       "a\x1b[A\x1b[1;5C\x1bOP\x1b[15~\x1b[1;2A\x1b[Z\x1b" "x\x1b[<0;10;5M\x1b[<0;10;5m\x1b[M !!\xc3\xa9\x03");
  seed("terminal_input", "linux", "\x1b[[A\x1b[2~\x1b[H\x1b[F\x1b[5~\x1b[6;5~\x1bOH\xe2\x94\x80");
  return 0;
}
