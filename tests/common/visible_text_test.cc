/*
 * Checks that control characters in input reach the terminal only as printable escapes such as
 * \x1b, first in the two functions and then in the programs. A table of inputs goes through
 * visibleText and visibleLines, and a sweep over byte pairs looks for controls left in what
 * visibleText returns. The later tests build news bases with escape sequences in names, batches or
 * the active file, run the programs on them and search the captured output.
 */
#include "common/visible_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"

namespace tavik {
namespace {

struct Case {
  const char* name;
  std::string in;
  std::string text;   // visibleText
  std::string lines;  // visibleLines
};

// Some literals are split because a hex escape takes in each hex digit after it: \x9f directly
// before the letter e would be read as one longer escape. The two expected columns part only at
// line ends: visibleLines keeps LF, and keeps CR just where LF follows.
const Case kCases[] = {
    {"plain", "comp.lang.c <a@b>", "comp.lang.c <a@b>", "comp.lang.c <a@b>"},
    {"escape sequence", "x\x1b]0;owned\x07y", "x\\x1b]0;owned\\x07y", "x\\x1b]0;owned\\x07y"},
    {"nul and del", std::string("a\0b\x7f", 4), "a\\x00b\\x7f", "a\\x00b\\x7f"},
    {"tab kept", "a\tb", "a\tb", "a\tb"},
    {"line ends", "one\r\ntwo\nthree\r", "one\\x0d\\x0atwo\\x0athree\\x0d", "one\r\ntwo\nthree\\x0d"},
    {"lone carriage return", "ab\rcd\n", "ab\\x0dcd\\x0a", "ab\\x0dcd\n"},
    {"utf-8 letters", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80",
     "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80"},
    {"utf-8 c1 control", "a\xc2\x9b" "2Jb\xc2\xa0", "a\\xc2\\x9b2Jb\xc2\xa0", "a\\xc2\\x9b2Jb\xc2\xa0"},
    {"raw c1 byte", "a\x9b" "2J\x90", "a\\x9b2J\\x90", "a\\x9b2J\\x90"},
    {"latin-1 letters", "caf\xe9 \xfc", "caf\xe9 \xfc", "caf\xe9 \xfc"},
    {"cut utf-8 sequence", "a\xe2\x82", "a\xe2\\x82", "a\xe2\\x82"},
    {"overlong form", "\xc0\x9b", "\xc0\\x9b", "\xc0\\x9b"},
};

TEST(VisibleText, ControlCharactersAreShownEscaped) {
  for (const Case& c : kCases) {
    EXPECT_EQ(visibleText(c.in), c.text) << c.name;
    EXPECT_EQ(visibleLines(c.in), c.lines) << c.name;
  }
}

// Whatever the input, nothing the terminal takes as a control is left
// (line feeds only where asked for).
TEST(VisibleText, NoByteValueSurvivesAsAControl) {
  for (int first = 0; first < 256; ++first) {
    // 0x80 and 0x9b lie in the C1 range and 0xa0 is the first value past it, so a first byte of
    // 0xc2 is tried on both sides of that border.
    for (int second : {0x41, 0x80, 0x9b, 0xa0, 0xbf}) {
      std::string in = {static_cast<char>(first), static_cast<char>(second)};
      std::string out = visibleText(in);
      for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(out[i]);
        EXPECT_FALSE(byte < 0x20 && byte != '\t') << first << " " << second;
        EXPECT_NE(byte, 0x7f);
        // At the last byte next is 0, which is outside 0x80 to 0x9f, so a closing 0xc2 passes the
        // check below.
        unsigned char next = i + 1 < out.size() ? static_cast<unsigned char>(out[i + 1]) : 0;
        EXPECT_FALSE(byte == 0xc2 && next >= 0x80 && next < 0xa0) << first << " " << second;
      }
    }
  }
}

}  // namespace
}  // namespace tavik

namespace tavik::testing {
namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The programs run on input carrying escape sequences: what they print
// quotes it escaped, and no escape byte reaches the terminal raw.
TEST(ProgramsShowInputEscaped, BatchLinesNamesAndArticleFields) {
  NewsBase base(std::vector<Group>{{"ev\x1b[2Jil", "evil"}});
  std::string article = makeArticle({"Newsgroups: ev\x1b[2Jil", "Message-ID: <a@h>"}, "x\n");
  std::string batch = "\x1b]0;owned\x07 junk\n#! rnews " + std::to_string(article.size()) + "\n" + article;
  // The steps share one base and must run in this order: the first files the article, the second
  // gets the same batch and so reports a duplicate, and the last two work on what the first filed.
  struct Step {
    const char* batch;  // added before the run
    const char* program;
    std::vector<std::string> args;
    std::vector<std::string> shown;
  } steps[] = {
      {"b\x1b[5m",
       "batch/tavbatch",
       {"-v"},
       {"Processing " + base.newsDir() + "b\\x1b[5m\n", "Skipping \\x1b]0;owned\\x07 junk\n",
        "<a@h> -> ev\\x1b[2Jil\n"}},
      {"c", "batch/tavbatch", {}, {"Duplicate article <a@h>\n"}},
      {nullptr, "expire/tavexpir", {"-n", "-vv", "10", "x\x1b[2J", "10", "*"},
       {"Group x\\x1b[2J not found\n", "ev\\x1b[2Jil:first accepted\n", "<a@h>:0 days old\n",
        "\nev\\x1b[2Jil "}},
      {nullptr, "convert/tavconv", {}, {"Processing newsgroup ev\\x1b[2Jil, file evil\n"}},
  };
  for (const Step& step : steps) {
    if (step.batch) base.addBatch(step.batch, batch);
    ProgramResult result = base.run(step.program, step.args);
    EXPECT_EQ(result.exitCode, 0) << step.program << result.out << result.err;
    for (const std::string& line : step.shown) {
      EXPECT_TRUE(contains(result.out, line)) << step.program << " lacks " << line << "\n" << result.out;
    }
    EXPECT_FALSE(contains(result.out + result.err, "\x1b")) << step.program;
  }
}

TEST(ProgramsShowInputEscaped, FatalMessagesAndUsage) {
  NewsBase base;
  writeFile(base.baseDir() + "active", "junk junk 00000000 00000000 y\nbad\x1b[2J line\n");
  ProgramResult corrupt = base.run("batch/tavbatch");
  EXPECT_EQ(corrupt.exitCode, 1);
  EXPECT_TRUE(contains(corrupt.err, "active file corrupt\nbad\\x1b[2J line\n")) << corrupt.err;
  // The corrupt active file is still in place and both runs exit with 1, so only the text on
  // stdout tells this failure from the first.
  ProgramResult usage = base.run("batch/tavbatch", {"-\x1b[2J"});
  EXPECT_EQ(usage.exitCode, 1);
  EXPECT_TRUE(contains(usage.out, "Unknown switch \\x1b[2J\n")) << usage.out;
  for (const ProgramResult* result : {&corrupt, &usage}) {
    EXPECT_FALSE(contains(result->out + result->err, "\x1b"));
  }
}

}  // namespace
}  // namespace tavik::testing
