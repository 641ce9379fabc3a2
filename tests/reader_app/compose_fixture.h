#pragma once

#include <string>
#include <vector>

#include "tests/reader_app/reader_app_news.h"

namespace tavik::testing {

// The reader on a news base with two groups and a scripted editor: each test
// writes the editor's shell script, which gets post.tmp as $1. The tests
// run in the installation's root, where post.tmp lives.
class ComposeTest : public ReaderNewsTest {
 protected:
  explicit ComposeTest(int columns = 80, int rows = 25) : ReaderNewsTest(columns, rows) {}
  void SetUp() override;
  void TearDown() override;

  // misc.test holds the threads "Question" (with References), "Other",
  // "Crossed", "Re: Re: Ask me" (Followup-To: Poster) and "Silence"
  // (Followup-To: /dev/null); comp.x holds "Crossed", cross-posted to both.
  // extraIni is added to tavik.ini.
  void makeNews(const std::string& extraIni = "");
  // The editor: a shell script with this body.
  void editorScript(const std::string& body);

  std::string queueDir() { return base().root() + "spool/mqueue/"; }
  std::string queued(const std::string& name) { return readFile(queueDir() + name); }
  // Names in the queue directory, sorted.
  std::vector<std::string> queueFiles();
  // Opens the first article of misc.test (or of the group `down` rows below the first, comp.x).
  void openFirstArticle(int down = 2);
  // The quote dialog's O.K., then the header dialog's, after the editor.
  void confirmQuoteAndHeader();

 private:
  std::string oldDirectory_;
};

// The lines of a CR LF text; fails the test on a bare LF.
std::vector<std::string> crlfLines(const std::string& text);

// Python's email package on a message file: "Header: value" per field in
// order, "Date-UTC: <seconds>" for the Date, then "Body:" and the body.
std::string parsedByPython(const std::string& path);

}  // namespace tavik::testing
