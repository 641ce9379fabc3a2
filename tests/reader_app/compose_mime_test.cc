// Writing about a MIME article through the reader: the follow-up quotes the
// decoded text, and the queued message carries MIME lines and an encoded
// subject that Python's email parser reads back as written.

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/reader_app/compose_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

TEST_F(ComposeTest, FollowUpToAMimeArticleQuotesItDecodedAndGoesOutInMime) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  makeNews();
  // A sixth thread in misc.test: quoted-printable Latin-1 with an encoded
  // subject.
  std::string mime = readFile(std::string(TAVIK_SOURCE_DIR) + "/tests/data/mime/qp_latin1.eml");
  file({mime});
  editorScript("printf 'Danke schön.\\n' >> \"$1\"\n");
  startApp();
  term().key(kKeyDown);
  term().key(kKeyDown);
  term().key(kKeyEnter);
  for (int i = 0; i < 5; ++i) term().key(kKeyDown);
  term().key(kKeyEnter);
  term().key(keyOf("AltC"));
  confirmQuoteAndHeader();
  run();
  const std::string queuedText = queued("2.txt");
  const std::string head = queuedText.substr(0, queuedText.find("\r\n\r\n"));
  for (char c : head) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << head;
  EXPECT_NE(head.find("\r\nContent-Type: text/plain; charset=UTF-8\r\n"), std::string::npos) << head;
  writeFile(base().root() + "read.py",
            "import sys\n"
            "from email import policy\n"
            "from email.parser import BytesParser\n"
            "m = BytesParser(policy=policy.default).parse(open(sys.argv[1], 'rb'))\n"
            "sys.stdout.write(str(m['subject']) + '|' + m.get_content().replace('\\r\\n', '\\n'))\n");
  ProgramResult parsed = runProgram("/usr/bin/python3", {base().root() + "read.py", queueDir() + "2.txt"});
  ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
  EXPECT_EQ(parsed.out.substr(0, parsed.out.find('|')), "Re: Grüße aus Köln") << parsed.out;
  EXPECT_NE(parsed.out.find("> Grüße aus Köln, café crème.\n> Zweite Zeile mit = Zeichen.\nDanke schön.\n"),
            std::string::npos)
      << parsed.out;
}

}  // namespace
}  // namespace tavik::testing
