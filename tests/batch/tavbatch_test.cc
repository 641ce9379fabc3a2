// tavbatch run as a program on temporary news bases.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/batch/news_base_check.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"
#include "tests/support/line_ends.h"

namespace tavik::testing {
namespace {

// Runs the batch program as a child process on throwaway news bases and judges it from outside, by
// exit code, output and the files it leaves. Most tests take the same path: build a base with some
// groups, put batch files in its spool, run, then compare the group files with the texts expected
// in them. For larger feeds expectedFiling works out independently where each article belongs, and
// expectFiled holds the base against that. Tests about duplicates run the program again on the
// same base, so the history left by the earlier run matters there. The last test puts the same
// demand on the expire and convert programs.
const char* const kTavbatch = "batch/tavbatch";
// Ends in a slash because batch names are appended to it directly.
const std::string kBatches = testDataPath("batches/");

// The second name of each pair is the group's file name. expectedFiling keys its result by it, so
// it must be unique within a list, or the articles of two groups would run together.
const std::vector<Group> kRealGroups = {
    {"alt.alien.visitors", "alien"}, {"comp.lang.c", "c"},         {"comp.lang.c++", "cplus"},
    {"comp.lang.clos", "clos"},      {"misc.misc", "misc"},        {"news.software.readers", "readers"},
    {"rec.humor", "humor"},          {"sci.physics", "physics"},
};

// Expected texts per group file after filing articles in order: each goes
// once to every listed group the base carries, else to junk.
std::map<std::string, std::vector<std::string>> expectedFiling(
    const std::vector<Group>& groups, const std::vector<std::string>& texts) {
  // Keyed by group file, not by group name. The texts under a key stay in the order they were
  // passed in, so callers must list articles in the order the run files them.
  std::map<std::string, std::vector<std::string>> expected;
  for (const std::string& text : texts) {
    bool filed = false;
    std::vector<std::string> seen;
    for (const std::string& name : groupNames(headerValue(text, "Newsgroups:"))) {
      // Without this check a header such as "comp.a,comp.b,comp.a" would make the model expect two
      // copies in comp.a, while a run without -d files one.
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      for (const Group& group : groups) {
        if (group.name == name) {
          expected[group.file].push_back(text);
          filed = true;
        }
      }
    }
    // Junk is the last resort, not an extra copy: one carried group among the names is enough to
    // keep the article out of it, and an article with no carried name lands there once, however
    // many names it lists.
    if (!filed) expected["junk"].push_back(text);
  }
  return expected;
}

// Checks the groups that should have stayed empty as well as those that got articles, so a text
// filed in a wrong group is noticed. Junk is added here because callers list only their own
// groups.
void expectFiled(const NewsBase& base, const std::vector<Group>& groups,
                 const std::vector<std::string>& texts, bool snewsCompat = true) {
  auto expected = expectedFiling(groups, texts);
  std::vector<Group> all = groups;
  all.push_back({"junk", "junk"});
  // The map is not const because looking up a file without articles has to yield an empty list,
  // which operator[] creates on the spot.
  for (const Group& group : all) expectGroupHolds(base, group.name, group.file, expected[group.file], snewsCompat);
}

TEST(Tavbatch, FilesRealBatchesByteForByteAndDeletesThem) {
  NewsBase base(kRealGroups);
  std::vector<std::string> texts;
  for (const char* name : {"plain-50k-01", "plain-50k-02", "plain-50k-04"}) {
    std::string batch = readFile(kBatches + name);
    // The texts are gathered in the order 01, 02, 04, across batches, because a group can receive
    // articles from more than one of them.
    for (std::string& text : splitExactBatch(batch)) texts.push_back(text);
    base.addBatch(name, batch);
  }
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the output begins with this line. The same idiom is used for other prefixes below.
  EXPECT_EQ(result.out.rfind("Tavbatch 1.0 - unbatch news into group files\n", 0), 0u);
  EXPECT_NE(result.out.find("Processing " + base.newsDir() + "plain-50k-01\n"), std::string::npos);
  expectFiled(base, kRealGroups, texts);
  EXPECT_FALSE(fileExists(base.newsDir() + "plain-50k-01"));
  EXPECT_FALSE(fileExists(base.newsDir() + "plain-50k-04"));
}

TEST(Tavbatch, CrLfBatchWithLfCountsFilesExactArticles) {
  NewsBase base(kRealGroups);
  base.addBatch("b", readFile(kBatches + "crlf-plain-50k-02"));
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "") << "a CR LF batch needs no count correction";
  std::vector<std::string> texts;
  // The expected texts come from the LF twin of the batch and are converted one at a time. The CR
  // LF batch is thus never cut up by the test itself, and a wrong cut by the program cannot slip
  // into the expectation.
  for (const std::string& text : splitExactBatch(readFile(kBatches + "plain-50k-02"))) {
    texts.push_back(crlf(text));
  }
  expectFiled(base, kRealGroups, texts);
}

TEST(Tavbatch, GeneratedFeedWithLongHeadersAndCrossPosts) {
  std::vector<Group> groups = {{"comp.a", "compa"}, {"comp.b", "compb"}, {"misc.c", "miscc"}};
  ArticleOptions options;
  options.count = 120;
  options.groups = {"comp.a", "comp.b", "misc.c"};
  options.crossPostRate = 0.4;
  options.longReferences = 3000;
  options.maxBody = 120000;
  auto articles = generateArticles(options);
  NewsBase base(groups);
  // The 120 articles are split into 60 with LF and 60 with CR LF line ends. The file names sort in
  // that order too, which matches the order in which the expected texts are put together below.
  base.addBatch("lf", makeBatch({articles.begin(), articles.begin() + 60}));
  base.addBatch("zz-crlf", makeBatch({articles.begin() + 60, articles.end()}, true));
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> texts;
  for (int i = 0; i < 60; ++i) texts.push_back(articles[i].text);
  for (int i = 60; i < 120; ++i) texts.push_back(crlf(articles[i].text));
  expectFiled(base, groups, texts);
}

// The article also names comp.missing, which the base does not carry. That name must cost nothing:
// the two carried groups get their copies, and the history line has no entry for it.
TEST(Tavbatch, CrossPostGetsOneCopyPerCarriedGroupAndOneHistoryLine) {
  std::vector<Group> groups = {{"comp.a", "compa"}, {"comp.b", "compb"}};
  NewsBase base(groups);
  std::string article = makeArticle(
      {"Newsgroups: comp.a,comp.b,comp.missing", "Subject: hello", "Message-ID: <x1@h>"}, "body\n");
  base.addBatch("b", makeBatch({{"<x1@h>", "", "", article}}));
  ASSERT_EQ(base.run(kTavbatch).exitCode, 0);
  expectGroupHolds(base, "comp.a", "compa", {article});
  expectGroupHolds(base, "comp.b", "compb", {article});
  std::string history = base.historyText();
  EXPECT_NE(history.find("<x1@h> "), std::string::npos);
  // Each entry is the group name, a blank, the article number in eight digits and two blanks, so
  // the line ends in two blanks before its CR LF. Both numbers are 1 since each group numbers its
  // own articles.
  EXPECT_NE(history.find(" comp.a 00000001  comp.b 00000001  \r\n"), std::string::npos) << history;
}

// Two ways to end up in junk: a Newsgroups header that names no carried group, and no such header
// at all. Both articles are kept, in batch order.
TEST(Tavbatch, ArticlesForNoCarriedGroupGoToJunk) {
  NewsBase base(std::vector<Group>{{"comp.a", "compa"}});
  std::string nowhere = makeArticle({"Newsgroups: alt.gone", "Message-ID: <j1@h>"}, "a\n");
  std::string noHeader = makeArticle({"Subject: no groups", "Message-ID: <j2@h>"}, "b\n");
  base.addBatch("b", makeBatch({{"", "", "", nowhere}, {"", "", "", noHeader}}));
  ASSERT_EQ(base.run(kTavbatch).exitCode, 0);
  expectGroupHolds(base, "junk", "junk", {nowhere, noHeader});
  expectGroupHolds(base, "comp.a", "compa", {});
}

// Three runs on one base with the same batch under new names. The second can know the article only
// from what the first run left on disk, which is what tells this test from the one on repeats
// within a single run.
TEST(Tavbatch, SecondRunRejectsDuplicatesUnlessDashD) {
  NewsBase base(std::vector<Group>{{"comp.a", "compa"}});
  std::string article = makeArticle({"Newsgroups: comp.a", "Message-ID: <dup@h>"}, "text\n");
  std::string batch = makeBatch({{"", "", "", article}});
  base.addBatch("1", batch);
  ASSERT_EQ(base.run(kTavbatch).exitCode, 0);
  base.addBatch("2", batch);
  ProgramResult second = base.run(kTavbatch);
  EXPECT_NE(second.out.find("Duplicate article <dup@h>\n"), std::string::npos) << second.out;
  expectGroupHolds(base, "comp.a", "compa", {article});
  // A batch holding nothing but duplicates is finished with and deleted. If it stayed, each later
  // run would go through it again.
  EXPECT_FALSE(fileExists(base.newsDir() + "2"));

  base.addBatch("3", batch);
  ProgramResult forced = base.run(kTavbatch, {"-d"});
  EXPECT_EQ(forced.out.find("Duplicate"), std::string::npos);
  // With -d the known article is filed once more, so the group now holds the copy of the first run
  // and that of the third.
  expectGroupHolds(base, "comp.a", "compa", {article, article});
}

// A repeated fetch, or a second server, hands over an article again in the
// same run: filed once, whatever batch it comes in.
TEST(Tavbatch, ArticleRepeatedInTheSameRunIsADuplicateUnlessDashD) {
  NewsBase base(std::vector<Group>{{"comp.a", "compa"}});
  std::string first = makeArticle({"Newsgroups: comp.a", "Message-ID: <r1@h>"}, "one\n");
  std::string second = makeArticle({"Newsgroups: comp.a", "Message-ID: <r2@h>"}, "two\n");
  base.addBatch("1", makeBatch({{"", "", "", first}}));
  // The first article repeats across batches, the second within this one. Both repeats must be
  // caught although neither identifier was in the history when the run began.
  base.addBatch("2", makeBatch({{"", "", "", second}, {"", "", "", first}, {"", "", "", second}}));
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // One search for both lines together also fixes their order and shows that nothing is printed
  // between them.
  EXPECT_NE(result.out.find("Duplicate article <r1@h>\nDuplicate article <r2@h>\n"),
            std::string::npos)
      << result.out;
  expectGroupHolds(base, "comp.a", "compa", {first, second});
  const std::string history = base.historyText();
  // The first and the last place of the identifier being the same rules out a second history line
  // for the repeat.
  EXPECT_EQ(history.find("<r1@h> "), history.rfind("<r1@h> ")) << history;
  EXPECT_FALSE(fileExists(base.newsDir() + "1"));
  EXPECT_FALSE(fileExists(base.newsDir() + "2"));

  std::string third = makeArticle({"Newsgroups: comp.a", "Message-ID: <r3@h>"}, "three\n");
  base.addBatch("3", makeBatch({{"", "", "", third}}));
  // The identifier is new to the base, so the two copies expected below show that -d also lifts
  // the check within a run, not just the one against older history.
  base.addBatch("4", makeBatch({{"", "", "", third}}));
  ProgramResult forced = base.run(kTavbatch, {"-d"});
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(forced.out.find("Duplicate"), std::string::npos) << forced.out;
  expectGroupHolds(base, "comp.a", "compa", {first, second, third, third});
}

TEST(Tavbatch, GroupNamedTwiceGetsOneCopyUnlessDashD) {
  std::vector<Group> groups = {{"comp.a", "compa"}, {"comp.b", "compb"}};
  NewsBase base(groups);
  // The header names comp.a three times: plainly, after a blank and in capitals. Neither the blank
  // nor the case makes it another group, so one copy is due and the history line has one entry for
  // it.
  std::string twice = makeArticle(
      {"Newsgroups: comp.a,comp.b, comp.a,COMP.A", "Message-ID: <t1@h>"}, "body\n");
  base.addBatch("b", makeBatch({{"", "", "", twice}}));
  ASSERT_EQ(base.run(kTavbatch).exitCode, 0);
  expectGroupHolds(base, "comp.a", "compa", {twice});
  expectGroupHolds(base, "comp.b", "compb", {twice});
  EXPECT_NE(base.historyText().find("<t1@h> "), std::string::npos);
  EXPECT_NE(base.historyText().find(" comp.a 00000001  comp.b 00000001  \r\n"), std::string::npos)
      << base.historyText();

  // The switch that allows duplicate articles also allows duplicate names: comp.b,comp.b now gives
  // two copies, which with the one from the first run makes three.
  std::string forced = makeArticle({"Newsgroups: comp.b,comp.b", "Message-ID: <t2@h>"}, "x\n");
  base.addBatch("c", makeBatch({{"", "", "", forced}}));
  ASSERT_EQ(base.run(kTavbatch, {"-d"}).exitCode, 0);
  expectGroupHolds(base, "comp.b", "compb", {twice, forced, forced});
}

// An identifier that holds a blank or a control character would write the
// rest of the header into the history line as times, groups and numbers.
TEST(Tavbatch, MalformedMessageIdIsRefusedAndLeavesNoHistoryLine) {
  // The base carries misc.test so that the first case has a real target: its value continues like
  // a history line for that group, and the group must still be empty at the end.
  std::vector<Group> groups = {{"comp.a", "compa"}, {"misc.test", "misc"}};
  NewsBase base(groups);
  struct Case {
    std::string value;  // as it stands in the header
    const char* recorded;  // the identifier in the history; null when refused
  } cases[] = {
      {"<evil@x> 100 misc.test 00000002", nullptr},
      {"<tab\t@x>", nullptr},
      {"<esc\x1b[2J@x>", nullptr},
      {"<cr\r@x>", nullptr},
      {"<del\x7f@x>", nullptr},
      {"<c1\xc2\x85@x>", nullptr},
      {"<raw\x85@x>", nullptr},
      {"<padded@x> \t ", "<padded@x>"},
      {"<caf\xc3\xa9@x>", "<caf\xc3\xa9@x>"},
  };
  // Of the nine cases seven are refused and two filed, so the run should give seven refusal
  // messages and two history lines. Blanks after the closing bracket are harmless and are dropped
  // from the recorded identifier, and a well-formed letter outside ASCII is kept as it is.
  std::vector<GeneratedArticle> articles;
  std::vector<std::string> filed;
  int refused = 0;
  for (const Case& c : cases) {
    // The value is repeated in the body, which makes each text different and shows that these
    // bytes are refused in the identifier alone, not in the article as a whole.
    std::string text =
        makeArticle({"Newsgroups: comp.a", "Message-ID: " + c.value}, "body " + c.value + "\n");
    articles.push_back({"", "", "", text});
    if (c.recorded != nullptr) filed.push_back(text);
    refused += c.recorded == nullptr;
  }
  base.addBatch("b", makeBatch(articles));
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::string refusals;
  for (int i = 0; i < refused; ++i) {
    refusals += "Article with malformed Message-ID in " + base.newsDir() + "b - not filed\n";
  }
  // Exact equality means the messages name the batch but not the identifier, and that the accepted
  // articles cause no complaint.
  EXPECT_EQ(result.err, refusals);
  // The escape character must not reach standard output either, where a terminal would obey it.
  EXPECT_EQ((result.out + result.err).find('\x1b'), std::string::npos);
  expectGroupHolds(base, "comp.a", "compa", filed);
  expectGroupHolds(base, "misc.test", "misc", {});
  // Refused articles do not hold the batch back; it is deleted like one that was filed in full.
  EXPECT_FALSE(fileExists(base.newsDir() + "b"));
  // One line per filed article, each starting with its identifier alone.
  const std::string history = base.historyText();
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < history.size();) {
    std::size_t end = history.find('\n', at);
    lines.push_back(history.substr(at, end - at + 1));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), filed.size()) << history;
  // Counts history lines apart from cases, because a refused case has no line: the first line
  // belongs to the eighth case and the second to the ninth.
  std::size_t line = 0;
  for (const Case& c : cases) {
    if (c.recorded == nullptr) continue;
    EXPECT_EQ(lines[line].rfind(std::string(c.recorded) + " ", 0), 0u) << lines[line];
    ++line;
  }
}

// Fingerprints keep only sixteen significant characters and ignore case; a
// duplicate must be the same identifier, not merely the same fingerprint.
TEST(Tavbatch, IdentifiersThatShareAFingerprintAreDifferentArticles) {
  NewsBase base(std::vector<Group>{{"comp.a", "compa"}});
  // Two pairs: the first has a long common beginning, the second differs in case alone. The first
  // run files one of each pair and the second run the other, so the newcomers are checked against
  // history read from disk.
  std::vector<std::string> ids = {"<20261223073047.GA12345@host>", "<20261223073047.GA12399@host>",
                                  "<Case@Host>", "<case@host>"};
  std::vector<std::string> texts;
  for (const std::string& id : ids) {
    texts.push_back(makeArticle({"Newsgroups: comp.a", "Message-ID: " + id}, id + "\n"));
  }
  base.addBatch("1", makeBatch({{"", "", "", texts[0]}, {"", "", "", texts[2]}}));
  ASSERT_EQ(base.run(kTavbatch).exitCode, 0);
  base.addBatch("2", makeBatch({{"", "", "", texts[1]}, {"", "", "", texts[3]}}));
  ProgramResult second = base.run(kTavbatch);
  EXPECT_EQ(second.out.find("Duplicate"), std::string::npos) << second.out;
  // Filing order, not the order of the list: the first batch brought texts 0 and 2, the second 1
  // and 3.
  expectGroupHolds(base, "comp.a", "compa", {texts[0], texts[2], texts[1], texts[3]});
}

TEST(Tavbatch, ShortCountFilesWholeArticleWarnsOnceAndCorrectsLaterCopies) {
  std::vector<Group> groups = {{"comp.a", "compa"}, {"comp.b", "compb"}};
  NewsBase base(groups);
  std::string article = makeArticle({"Newsgroups: comp.a,comp.b", "Message-ID: <short@h>"},
                                    "line one\nline two is longer\nline three\n");
  std::string next = makeArticle({"Newsgroups: comp.a", "Message-ID: <next@h>"}, "next\n");
  // The first count is ten bytes short, so trusting it would cut the article's end off. The second
  // is right, which shows that reading finds its place again at the next batch line.
  std::string batch = "#! rnews " + std::to_string(article.size() - 10) + "\n" + article +
                      "#! rnews " + std::to_string(next.size()) + "\n" + next;
  base.addBatch("b", batch);
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0);
  // The article goes to two groups but the warning comes once, with the header's group list in it,
  // and the correctly counted article adds nothing.
  EXPECT_EQ(result.err, "Character count wrong in article <short@h> in comp.a,comp.b\n");
  expectGroupHolds(base, "comp.a", "compa", {article, next});
  expectGroupHolds(base, "comp.b", "compb", {article});
}

TEST(Tavbatch, ArticleWithoutLengthUsesLinesHeader) {
  NewsBase base(std::vector<Group>{{"comp.a", "compa"}});
  std::string exact = makeArticle({"Newsgroups: comp.a", "Lines: 3", "Message-ID: <l1@h>"},
                                  "one\ntwo\nthree\n");
  std::string longer = makeArticle({"Newsgroups: comp.a", "Lines: 1", "Message-ID: <l2@h>"},
                                   "one\nsurplus\n");
  // With no length after the batch mark the Lines header is what the article is measured by. The
  // first has the three lines it states; the second states one and has two, so it draws the
  // warning but is still filed whole.
  base.addBatch("b", "#! rnews\n" + exact + "#! rnews\n" + longer);
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "Line count wrong in article <l2@h> in comp.a\n");
  expectGroupHolds(base, "comp.a", "compa", {exact, longer});
}

// A batch line is only a batch line at the start of a line: the tail of a
// line longer than the read limit must not be taken for one.
TEST(Tavbatch, LongLinesAreNeverSplitIntoBatchOrHeaderLines) {
  NewsBase base(std::vector<Group>{{"comp.a", "compa"}, {"comp.fake", "fake"}});
  std::string tail = "#! rnews 12\n";
  // A reader taking 511 characters at a time would find the tail at the start of its next piece
  // and end the article there.
  std::string bodyLine = std::string(511, 'x') + tail;
  // The same trap for headers: "References: " is 12 characters, and with 1011 more the line
  // reaches 1023 before the false header begins. A piece of that length would leave "Newsgroups:
  // comp.fake" looking like a line of its own.
  std::string references = "References: " + std::string(1023 - 12, 'r') + "Newsgroups: comp.fake";
  std::string article = makeArticle(
      {"Newsgroups: comp.a", references, "Message-ID: <long@h>"}, bodyLine + "end\n");
  // No length is given and the article has no Lines header, so nothing but the next batch line
  // could mark its end. That is what makes a false one in the body matter.
  base.addBatch("b", "#! rnews\n" + article);
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  expectGroupHolds(base, "comp.a", "compa", {article});
  // The base carries comp.fake so that a header misread from the tail would show as an article
  // filed here.
  expectGroupHolds(base, "comp.fake", "fake", {});
}

TEST(Tavbatch, LinesBeforeTheFirstArticleAreSkippedAndReported) {
  NewsBase base(std::vector<Group>{{"comp.a", "compa"}});
  std::string article = makeArticle({"Newsgroups: comp.a", "Message-ID: <s@h>"}, "x\n");
  base.addBatch("b", "garbage line\n\nmore garbage\n#! rnews " + std::to_string(article.size()) +
                         "\n" + article + "\n\n");
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0);
  // The two reports follow each other directly: the blank line between the stray lines is skipped
  // without a word.
  EXPECT_NE(result.out.find("Skipping garbage line\nSkipping more garbage\n"), std::string::npos)
      << result.out;
  // Blank lines after the last article belong to it.
  expectGroupHolds(base, "comp.a", "compa", {article + "\n\n"});
  EXPECT_FALSE(fileExists(base.newsDir() + "b"));
}

// One damaged or odd batch file and its fate. The output is a piece of text that standard output
// must contain, not the whole of it.
struct BatchFileCase {
  const char* name;
  std::string bytes;
  bool kept;
  const char* output;
  bool fresh = false;  // changed just now: its transport may still be writing
};

// GoogleTest finds this by argument lookup when it prints a parameter. The short name then stands
// in for a dump of the struct.
void PrintTo(const BatchFileCase& c, std::ostream* os) { *os << c.name; }

class BatchFileFate : public ::testing::TestWithParam<BatchFileCase> {};

TEST_P(BatchFileFate, KeptOrDeleted) {
  const BatchFileCase& c = GetParam();
  NewsBase base;
  base.addBatch("b", c.bytes);
  // The age has to be set after the file is written and before the run, since the program decides
  // by it whether a cut-off batch may still be growing.
  if (!c.fresh) base.ageBatch("b");
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(fileExists(base.newsDir() + "b"), c.kept);
  EXPECT_NE(result.out.find(c.output), std::string::npos) << result.out;
}

// A batch that announces 500 bytes and holds fewer is kept while fresh, as the rest may still
// come, and deleted once old. Without a length nothing tells that more is due, so even a fresh one
// is processed and deleted. Text with no batch line is kept although it is old. The names become
// part of the test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Tavbatch, BatchFileFate,
    ::testing::Values(BatchFileCase{"empty", "", false, "Processing "},
                      BatchFileCase{"stray_text", "just text\nmore\n", true, "Skipping more\n"},
                      BatchFileCase{"length_then_end", "#! rnews 500\n", false, "Processing "},
                      BatchFileCase{"header_cut_short", "#! rnews 500\nSubject: x\n", false,
                                    "Processing "},
                      BatchFileCase{"length_then_end_fresh", "#! rnews 500\n", true,
                                    "still in transfer", true},
                      BatchFileCase{"header_cut_short_fresh", "#! rnews 500\nSubject: x\n", true,
                                    "still in transfer", true},
                      BatchFileCase{"no_length_cut_short_fresh", "#! rnews\nSubject: x\n", false,
                                    "Processing ", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Tavbatch, EmptySpoolStillRewritesActiveInNameOrder) {
  NewsBase base(std::vector<Group>{{"zeta", "zeta"}, {"Alpha", "alpha"}});
  // Replaces the file the base came with by one that is out of order, has LF line ends and has
  // numbers without padding. The rewrite must mend all three: "0 7" becomes "00000000 00000007".
  writeFile(base.baseDir() + "active",
            "zeta zeta 0 7 y\njunk junk 00000000 00000000 y\nAlpha alpha 00000002 00000005 y\n");
  ProgramResult result = base.run(kTavbatch);
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "Tavbatch 1.0 - unbatch news into group files\n");
  EXPECT_EQ(base.activeText(),
            "Alpha alpha 00000002 00000005 y\r\n"
            "junk junk 00000000 00000000 y\r\n"
            "zeta zeta 00000000 00000007 y\r\n");
  // The new file is put together under another name; neither of these may be left behind.
  EXPECT_FALSE(fileExists(base.baseDir() + "active.tmp"));
  EXPECT_FALSE(fileExists(base.baseDir() + "active.new"));
}

TEST(Tavbatch, TestModeChangesNothingAndWritesHistoryTmp) {
  NewsBase base(std::vector<Group>{{"comp.a", "compa"}});
  std::string article = makeArticle({"Newsgroups: comp.a", "Message-ID: <n@h>"}, "x\n");
  base.addBatch("b", makeBatch({{"", "", "", article}}));
  std::string activeBefore = base.activeText();
  TempDir cwd;
  ProgramOptions options;
  // A test run writes its history.tmp to the working directory, so it gets a directory of its own,
  // which keeps the file out of the source or build tree.
  options.workingDirectory = cwd.path();
  ProgramResult result = base.run(kTavbatch, {"-nv"}, options);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("Reading history\n"), std::string::npos);
  EXPECT_NE(result.out.find("<n@h> -> comp.a\n"), std::string::npos);
  EXPECT_EQ(base.activeText(), activeBefore);
  EXPECT_TRUE(fileExists(base.newsDir() + "b"));
  EXPECT_EQ(readFile(base.groupFile("compa")), "");
  EXPECT_FALSE(fileExists(base.baseDir() + "history.snw")) << "a test run creates no history";
  EXPECT_NE(readFile(cwd.file("history.tmp")).find("<n@h> "), std::string::npos);
  // The number is 0 because nothing was filed. A real first article would be recorded as 00000001.
  EXPECT_NE(readFile(cwd.file("history.tmp")).find(" comp.a 00000000  \r\n"), std::string::npos);
}

TEST(Tavbatch, UnknownSwitchPrintsUsage) {
  NewsBase base;
  // Both letters share one argument: v is accepted, and the message names x alone.
  ProgramResult result = base.run(kTavbatch, {"-vx"});
  EXPECT_EQ(result.exitCode, 1);
  // The program's name, not the path it was started by.
  EXPECT_NE(result.out.find("Unknown switch x\nUsage :-\ntavbatch <options> \nOptions are :-\n"
                            "-n No posting - test only\n"
                            "-s Do not check free disk space\n"
                            "-d Do not check for duplicate articles\n"
                            "-v Verbose mode\n"),
            std::string::npos)
      << result.out;
}

TEST(Tavbatch, MissingSettingsAskForTavsetup) {
  TempDir empty;
  ProgramOptions options;
  // TAVIK points to an empty directory, SNEWS is removed and the working directory is empty too,
  // so settings on the machine that runs the tests cannot be picked up. For the same reason the
  // program is started directly and not through a NewsBase.
  options.environment = {{"TAVIK", empty.path()}};
  options.unsetEnvironment = {"SNEWS"};
  options.workingDirectory = empty.path();
  ProgramResult result = runProgram(builtProgram(kTavbatch), {}, options);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.out.find("Cannot find tavik.ini\nPlease run tavsetup\n"), std::string::npos)
      << result.out;
}

TEST(Tavbatch, FatalErrorsStopWithExitCodeOne) {
  {
    NewsBase base;
    writeFile(base.baseDir() + "active", "comp.a compa 00000000 00000000 y\r\n");
    ProgramResult result = base.run(kTavbatch);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Junk group not found\n");
  }
  {
    NewsBase base;
    // The first number is greater than the second, a range that cannot be. The message repeats the
    // line with its own CR LF and adds a line feed, hence the empty line at its end.
    writeFile(base.baseDir() + "active", "junk junk 00000009 00000002 y\r\n");
    ProgramResult result = base.run(kTavbatch);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "active file corrupt\njunk junk 00000009 00000002 y\r\n\n");
  }
}

TEST(Tavbatch, NoFileHandleForEvenOneGroupIsFatal) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer runtimes need descriptors of their own";
#endif
  NewsBase base;
  base.addBatch("b", makeBatch({{"", "", "", makeArticle({"Message-ID: <f@h>"}, "x\n")}}));
  ProgramOptions limited;
  limited.openFileLimit = 6;  // stdio, null sink, history, batch: nothing left for a group
  ProgramResult result = base.run(kTavbatch, {}, limited);
  EXPECT_EQ(result.exitCode, 1);
  // The index file is named because it is the one whose opening fails. The batch must survive, as
  // its article has not been filed anywhere.
  EXPECT_EQ(result.err, "Newsgroup file open error\n" + base.groupFile("junk", ".cdx") +
                            ": Too many open files\n");
  EXPECT_TRUE(fileExists(base.newsDir() + "b"));
}

TEST(Tavbatch, ImplausiblyShortArticleIsFatal) {
  NewsBase base;
  // "A: b" and two line feeds are exactly six bytes, so the count is right and the run stops over
  // the size alone. Junk is named in the message because the article has no Newsgroups header.
  base.addBatch("b", "#! rnews 6\nA: b\n\n");
  ProgramResult result = base.run(kTavbatch);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "junk - entry.length() = 6\n");
  EXPECT_TRUE(fileExists(base.newsDir() + "b"));
}

TEST(Tavbatch, MoreGroupsThanFileHandlesLosesNothing) {
  std::vector<Group> groups;
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) {
    groups.push_back({"group." + std::to_string(i), "g" + std::to_string(i)});
    names.push_back(groups.back().name);
  }
  ArticleOptions options;
  options.count = 200;
  options.groups = names;
  options.crossPostRate = 0.5;
  auto articles = generateArticles(options);
  NewsBase base(groups);
  base.addBatch("b", makeBatch(articles));
  ProgramOptions limited;
  // With about six descriptors taken, some fourteen remain for thirty groups. Group files
  // therefore have to be closed and opened again during the run, and articles filed before and
  // after that must both be there.
  limited.openFileLimit = 20;  // stdio, the batch, history, null sink and a few groups
  ProgramResult result = base.run(kTavbatch, {}, limited);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> texts;
  for (const auto& article : articles) texts.push_back(article.text);
  expectFiled(base, groups, texts);
}

TEST(Tavbatch, WithoutSnewsCompatSeparatorIsCtrlA) {
  std::vector<Group> groups = {{"comp.a", "compa"}};
  NewsBase base(groups, false);
  std::string article = makeArticle({"Newsgroups: comp.a", "Message-ID: <c@h>"}, "x\n");
  base.addBatch("b", makeBatch({{"", "", "", article}}));
  ASSERT_EQ(base.run(kTavbatch).exitCode, 0);
  expectGroupHolds(base, "comp.a", "compa", {article}, false);
  // The .idx file belongs to the SNEWS layout and must not appear without it.
  EXPECT_FALSE(fileExists(base.groupFile("compa", ".idx")));
}

TEST(Tavbatch, SettingsAreWrittenBackKeepingComments) {
  NewsBase base;
  ASSERT_EQ(base.run(kTavbatch).exitCode, 0);
  std::string ini = readFile(base.root() + "tavik.ini");
  // The program rewrites the settings file on an ordinary run, so a user's comment has to come
  // through that and keep its place at the top.
  EXPECT_EQ(ini.rfind("# test installation\n", 0), 0u);
  EXPECT_NE(ini.find("NewsDir = " + base.newsDir() + "\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("MailLog = maillog\n"), std::string::npos);
}

}  // namespace
}  // namespace tavik::testing

namespace tavik::testing {
namespace {

// A group file name that leaves newsbase/, or one shared by two groups, is
// a corrupt active line: tavbatch stops before it writes anything.
TEST(Tavbatch, ActiveFileNameOutsideTheNewsBaseOrSharedStopsBeforeAnyWrite) {
  // The first line's file name climbs out of the base directory; the second names compa, which
  // comp.a already has, so two groups would write into one file.
  const char* const lines[] = {"alt.evil ../../ab 00000000 00000000 y\r\n",
                               "alt.twin compa 00000000 00000000 y\r\n"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    NewsBase base(std::vector<Group>{{"comp.a", "compa"}});
    // The bad line comes after good ones, so the whole file has to be checked before anything is
    // filed. The article below names both bad groups and would be written to them if it were not.
    writeFile(base.baseDir() + "active", base.activeText() + line);
    const std::string active = base.activeText();
    base.addBatch("b", makeBatch({{"", "", "", makeArticle({"Newsgroups: alt.evil,alt.twin",
                                                            "Message-ID: <e@h>"},
                                                           "x\n")}}));
    ProgramResult result = base.run(kTavbatch);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, std::string("active file corrupt\n") + line + "\n");
    EXPECT_EQ(base.activeText(), active);
    EXPECT_EQ(readFile(base.groupFile("compa")), "");
    // This is where the climbing name would have put the group file.
    EXPECT_FALSE(fileExists(base.root() + "ab"));
    EXPECT_TRUE(fileExists(base.newsDir() + "b"));
  }
}

}  // namespace
}  // namespace tavik::testing

namespace tavik::testing {
namespace {

// A directory setting naming no directory stops every program with the
// reason, and the user's value stays in tavik.ini for them to mend.
TEST(Programs, DirectorySettingThatDoesNotExistStopsAndIsKept) {
  for (const char* program : {"batch/tavbatch", "expire/tavexpir", "convert/tavconv"}) {
    SCOPED_TRACE(program);
    // The extra line gives the base a NewsDir that does not exist in place of a usable one.
    NewsBase base(std::vector<Group>{}, true, "NewsDir = /nonexistent/spool\n");
    ProgramResult result = base.run(program, {"10"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.out.find("Invalid value for NewsDir in tavik.ini\n/nonexistent/spool: No such "
                              "file or directory\nPlease run tavsetup\n"),
              std::string::npos)
        << result.out;
    // Settings are written back on ordinary runs, so stopping is not enough: the bad value must
    // not have been replaced by a default or an empty one on the way out.
    EXPECT_NE(readFile(base.root() + "tavik.ini").find("NewsDir = /nonexistent/spool\n"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace tavik::testing
