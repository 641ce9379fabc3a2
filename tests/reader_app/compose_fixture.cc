/*
 * Gives the compose tests a small news base, a scripted editor and ways to read back what was
 * queued. makeNews() files the articles and enters the base's root; after it a test writes the
 * editor script, starts the reader and scripts its keys. The working directory belongs to the
 * whole process, so SetUp() notes it and TearDown() goes back.
 */
#include "tests/reader_app/compose_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include "tests/support/run_program.h"

namespace tavik::testing {

void ComposeTest::SetUp() {
  char here[PATH_MAX];
  if (getcwd(here, sizeof here) != nullptr) oldDirectory_ = here;
}

void ComposeTest::TearDown() {
  // The reader is stopped first, so its exit still runs in the base's root and before the base
  // class tears down.
  stopApp();
  if (!oldDirectory_.empty()) (void)chdir(oldDirectory_.c_str());
  ReaderNewsTest::TearDown();
}

void ComposeTest::makeNews(const std::string& extraIni) {
  makeBase({{"misc.test", "misctest"}, {"comp.x", "compx"}},
           "Editor = sh edit.sh %s\r\nNewsServer = news.example.org\r\n"
           // No log folders unless a test asks for them (they would ask to be
           // created).
           "MailLog =\r\nNewsLog =\r\n" +
               extraIni);
  // Tests reach these threads by counting rows, so their order matters: three steps down from
  // "Question" is "Ask me", four is "Silence". The third article lands in both groups.
  file({makeArticle({"From: Some One <someone@example.org>", "Newsgroups: misc.test",
                     "Subject: Question", "Message-ID: <q1@example.org>",
                     "References: <r0@example.org>", "Distribution: local"},
                    "Is this it?\nOr that?\n"),
        makeArticle({"From: other@example.org", "Newsgroups: misc.test", "Subject: Other",
                     "Message-ID: <o1@example.org>"},
                    "Other text.\n"),
        makeArticle({"From: cross@example.org", "Newsgroups: comp.x,misc.test",
                     "Subject: Crossed", "Message-ID: <c1@example.org>"},
                    "Crossed text.\n"),
        makeArticle({"From: asker@example.org", "Newsgroups: misc.test", "Subject: Re: Re: Ask me",
                     "Followup-To: Poster", "Message-ID: <p1@example.org>"},
                    "Mail me.\n"),
        makeArticle({"From: quiet@example.org", "Newsgroups: misc.test", "Subject: Silence",
                     "Followup-To: /dev/null", "Message-ID: <d1@example.org>"},
                    "No answers.\n")});
  ASSERT_EQ(chdir(base().root().c_str()), 0);
}

void ComposeTest::editorScript(const std::string& body) {
  writeFile(base().root() + "edit.sh", body);
}

std::vector<std::string> ComposeTest::queueFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(queueDir())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void ComposeTest::openFirstArticle(int down) {
  // The keys are only scripted here and take effect in run(). The default of two steps passes
  // comp.x and junk; the first Enter opens misc.test and the second its first article.
  for (int i = 0; i < down; ++i) term().key(kKeyDown);
  term().key(kKeyEnter);
  term().key(kKeyEnter);
}

void ComposeTest::confirmQuoteAndHeader() {
  term().key(kKeyEnter);
  term().key(kKeyEnter);
}

std::vector<std::string> crlfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without LF runs to the end of the text and then fails the CR check below. A
    // closing CR LF adds no empty line: "a\r\nb\r\n" gives "a" and "b".
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << "line without CR: " << line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

std::string parsedByPython(const std::string& path) {
  // CR LF is turned into LF before parsing, so the body can be compared with plain "\n" strings. A
  // message without a usable Date makes the script raise an exception, which shows up as a
  // non-zero exit code below.
  static const char kScript[] =
      "import email, email.utils, sys\n"
      "raw = open(sys.argv[1], 'rb').read().replace(b'\\r\\n', b'\\n')\n"
      "m = email.message_from_bytes(raw)\n"
      "for k, v in m.items():\n"
      "    print('%s: %s' % (k, v))\n"
      "d = email.utils.parsedate_to_datetime(m['Date'])\n"
      "print('Date-UTC: %d' % int(d.timestamp()))\n"
      "print('Defects: %d' % len(m.defects))\n"
      "print('Body:')\n"
      "sys.stdout.write(m.get_payload())\n";
  ProgramResult result = runProgram("/usr/bin/python3", {"-c", kScript, path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

}  // namespace tavik::testing
