/*
 * Builds a news base on disk, fills it through the real batch program and runs the reader's
 * objects on it inside the test process. The order is makeBase, file, then startReader or
 * loadGroups, then openGroup, as each step uses members the one before has set. Starting again
 * gives a fresh session on the same base.
 */
#include "tests/reader/reader_fixture.h"

#include <cstdlib>

#include "reader/progress.h"

namespace tavik::testing {

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  // The old value is copied before setenv, which may invalidate the pointer from getenv.
  if (const char* old = std::getenv(name)) old_ = old;
  ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_, old_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

void ReaderFixture::makeBase(const std::vector<Group>& groups, const std::string& extraIni,
                             bool snewsCompat) {
  stopReader();
  base_ = std::make_unique<NewsBase>(groups, snewsCompat, extraIni);
}

void ReaderFixture::file(const std::vector<std::string>& articles) {
  std::string batch;
  for (const std::string& text : articles) batch += "#! rnews " + std::to_string(text.size()) + "\n" + text;
  // Counts over the whole process, so two batches never share a name.
  static int batchNumber = 0;
  base_->addBatch("batch" + std::to_string(++batchNumber), batch);
  ProgramResult result = base_->run("batch/tavbatch");
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
}

void ReaderFixture::startReader() {
  // The old ScopedEnv must go first: destroyed after the new one was built, it would put the older
  // TAVIK value back.
  stopReader();
  env_ = std::make_unique<ScopedEnv>("TAVIK", base_->root());
  settings_ = std::make_unique<Settings>();
  settings_->setSaveAtExit(false);
  kills_ = std::make_unique<KillList>();
  state_ = std::make_unique<ReaderState>(*settings_, *kills_);
}

void ReaderFixture::loadGroups() {
  startReader();
  state_->createGroupList();
}

ThreadList& ReaderFixture::openGroup(const std::string& name) {
  NewsGroup* group = state_->groupList()->find(name);
  EXPECT_NE(group, nullptr) << name;
  EXPECT_TRUE(state_->openGroup(*group, noProgress()));
  return *state_->threadList();
}

std::string ReaderFixture::readListPath() const { return base_->baseDir() + "tester.nrc"; }

void ReaderFixture::stopReader() {
  // Taken down in the reverse order of startReader, as the state was built on the settings and the
  // kill list.
  state_.reset();
  kills_.reset();
  settings_.reset();
  env_.reset();
}

void ReaderFixture::TearDown() {
  stopReader();
  base_.reset();
}

std::string article(const char* subject, const std::string& body, const std::string& id) {
  static int serial = 0;
  std::vector<std::string> headers = {"From: someone@example.org", "Newsgroups: misc.test"};
  if (subject != nullptr) headers.push_back(std::string("Subject: ") + subject);
  headers.push_back("Message-ID: <" + (id.empty() ? "a" + std::to_string(++serial) : id) + "@example.org>");
  return makeArticle(headers, body);
}

}  // namespace tavik::testing
