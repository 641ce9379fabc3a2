/*
 * Runs short HTML fragments through htmlToText and compares the complete result, so tag handling,
 * blank folding, entity decoding and line ends are checked together.
 */
#include "message/html_text.h"

#include <gtest/gtest.h>

namespace tavik::testing {
namespace {

TEST(HtmlText, ReducesMarkupToReadableText) {
  struct Case {
    const char* html;
    const char* text;
  };
  // Non-empty output ends in a line end that the input need not have. An unknown entity stays as
  // written.
  const Case cases[] = {
      {"<p>One</p><p>Two</p>", "One\nTwo\n"},
      {"a<br>b<BR/><br>c", "a\nb\n\nc\n"},
      {"  lots   of\n\n  blanks ", "lots of blanks\n"},
      {"<head><title>T</title><style>x{}</style></head>body", "body\n"},
      {"<script>var a = '<p>';</script>shown", "shown\n"},
      {"&lt;&amp;&gt; &#233;&#xE9; &euro; &bogus; & alone", "<&> éé € &bogus; & alone\n"},
      {"x<pre>  keep\n    this</pre>", "x\n  keep\n    this\n"},
      {"<!-- <p>hidden</p> -->seen", "seen\n"},
      {"<ul><li>a</li><li>b</li></ul>", "* a\n* b\n"},
      {"cut <b", "cut\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(htmlToText(c.html), c.text) << c.html;
}

}  // namespace
}  // namespace tavik::testing
