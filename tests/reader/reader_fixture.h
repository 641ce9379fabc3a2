#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/settings.h"
#include "reader/kill_list.h"
#include "reader/reader_state.h"
#include "tests/support/batch_generator.h"
#include "tests/support/news_base.h"

namespace tavik::testing {

// Sets an environment variable for the fixture's life.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A news base filled by the real tavbatch, with the reader's settings and
// state on top of it. Groups are given as for NewsBase; "junk" comes first.
class ReaderFixture : public ::testing::Test {
 protected:
  void makeBase(const std::vector<Group>& groups, const std::string& extraIni = "",
                bool snewsCompat = true);
  // Files the articles with tavbatch (one batch) and expects success.
  void file(const std::vector<std::string>& articles);
  // Builds Settings and ReaderState; the group list is not loaded.
  void startReader();
  // Ends the reader's state and settings (the kill list is not saved).
  void stopReader();
  // startReader, then the group list.
  void loadGroups();

  // Loads the threads of the named group into state().
  ThreadList& openGroup(const std::string& name);

  NewsBase& base() { return *base_; }
  Settings& settings() { return *settings_; }
  KillList& kills() { return *kills_; }
  ReaderState& state() { return *state_; }
  std::string readListPath() const;

  void TearDown() override;

 private:
  std::unique_ptr<NewsBase> base_;
  std::unique_ptr<ScopedEnv> env_;
  std::unique_ptr<Settings> settings_;
  std::unique_ptr<KillList> kills_;
  std::unique_ptr<ReaderState> state_;
};

// An article with the given Subject (no Subject header when subject is
// null) and body.
std::string article(const char* subject, const std::string& body = "Body text.\n",
                    const std::string& id = "");

}  // namespace tavik::testing
