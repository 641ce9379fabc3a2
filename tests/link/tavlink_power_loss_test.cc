// tavlink fetch losing its power at every call it makes, or having that
// call fail, then fetching again and filing: every article ends up once in
// each of its groups, and the marks where one fetch without trouble leaves
// them. Both groups' articles share one batch, so a batch that is lost must
// keep the marks of both.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/link/link_site.h"
#include "tests/link/scripted_server.h"
#include "tests/support/news_base.h"
#include "tests/support/news_base_snapshot.h"
#include "tests/support/power_loss.h"

namespace tavik::testing {
namespace {

const std::vector<Group> kGroups = {{"comp.test", "compt"}, {"misc.test", "misct"}};
constexpr int kPerGroup = 4;

// Article n of group; number 2 of both groups is one article posted to both.
// Each is about 12 KB: the batch's buffer is first written out while the
// second group is fetched.
std::string article(const std::string& group, int n) {
  const bool crossPost = n == 2;
  std::string filler;
  for (int line = 0; line < 150; ++line) filler += std::string(78, 'a' + line % 26) + "\r\n";
  const std::string id = crossPost ? "<both@example.org>"
                                   : "<" + group + "." + std::to_string(n) + "@example.org>";
  return "Path: x!not-for-mail\r\nNewsgroups: " +
         std::string(crossPost ? "comp.test,misc.test" : group) + "\r\nSubject: " + group +
         " number " + std::to_string(n) + "\r\nMessage-ID: " + id + "\r\n\r\nbody of " +
         std::to_string(n) + "\r\n..a dot line\r\n" + filler;
}

// A server for one connection holding articles 1 to kPerGroup of each
// group.
std::unique_ptr<ScriptedServer> server() {
  auto current = std::make_shared<std::string>();
  return std::make_unique<ScriptedServer>(
      "200 ready\r\n", [current](const std::string& command) -> ScriptedServer::Answer {
        if (command == "MODE READER") return {"200 reader\r\n"};
        if (command.rfind("GROUP ", 0) == 0) {
          *current = command.substr(6);
          return {"211 " + std::to_string(kPerGroup) + " 1 " + std::to_string(kPerGroup) + " " +
                  *current + "\r\n"};
        }
        if (command.rfind("ARTICLE ", 0) == 0) {
          const int n = std::stoi(command.substr(8));
          const std::string text = article(*current, n);
          const std::size_t id = text.find("Message-ID: ") + 12;
          return {"220 " + std::to_string(n) + " " + text.substr(id, text.find('\r', id) - id) +
                  "\r\n" + text + ".\r\n"};
        }
        if (command == "QUIT") return {"205 bye\r\n", true};
        return {"500 what?\r\n"};
      });
}

// A fetch from a server of its own (tavik.ini is pointed at its port).
ProgramResult fetch(const NewsBase& base, ProgramOptions options = {}) {
  std::unique_ptr<ScriptedServer> peer = server();
  const std::string ini = base.root() + "tavik.ini";
  std::string text = readFile(ini);
  const std::size_t at = text.find("NntpPort = ") + 11;
  text.replace(at, text.find_first_not_of("0123456789", at) - at, std::to_string(peer->port()));
  writeFile(ini, text);
  return base.run("link/tavlink", {"fetch"}, options);
}

std::unique_ptr<NewsBase> site() {
  LinkSettings settings;
  return std::make_unique<NewsBase>(kGroups, true, linkIni(settings));
}

// The news base without the log, which tells of the trouble.
NewsBaseSnapshot filed(const NewsBase& base) {
  NewsBaseSnapshot snapshot = snapshotNewsBase(base);
  for (auto it = snapshot.begin(); it != snapshot.end();) {
    it = it->first.find("tavlink.log") != std::string::npos ? snapshot.erase(it) : std::next(it);
  }
  return snapshot;
}

NewsBaseSnapshot cleanRun() {
  auto clean = site();
  ProgramResult fetched = fetch(*clean);
  EXPECT_EQ(fetched.exitCode, 0) << fetched.err;
  EXPECT_EQ(clean->run("batch/tavbatch").exitCode, 0);
  return filed(*clean);
}

// Then one more fetch and tavbatch give what a clean run gives.
void expectSettledByTheNextFetch(const NewsBase& base, const NewsBaseSnapshot& reference) {
  ProgramResult again = fetch(base);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  ProgramResult batch = base.run("batch/tavbatch");
  ASSERT_EQ(batch.exitCode, 0) << batch.err;
  expectSameNewsBase(filed(base), reference);
}

// lostThenFiled: tavbatch runs after the fetch that lost its power, before
// the next fetch; otherwise only after it, so that the batches of both
// fetches are filed in one run.
void lossAtEveryCall(bool filedBetween) {
  const NewsBaseSnapshot reference = cleanRun();
  const long shift = environmentNumber("TAVIK_POWER_LOSS_SHIFT", 0);
  bool ended = false;
  for (long n = 1; n < 500 && !ended; ++n) {
    PowerLoss loss = powerLossAt(n + shift);
    loss.call = n;
    SCOPED_TRACE(describe(loss));
    auto base = site();
    ProgramOptions options;
    options.environment = {powerLossEnvironment(base->root(), loss)};
    ProgramResult first = fetch(*base, options);
    const std::string outcome = powerLossOutcome(base->root());
    ASSERT_NE(outcome, "") << first.err;
    ended = outcome == "exit";
    EXPECT_EQ(first.exitCode, ended ? 0 : kPowerLost) << first.err;
    if (filedBetween) {
      ProgramResult batch = base->run("batch/tavbatch");
      ASSERT_EQ(batch.exitCode, 0) << batch.err;
    }
    expectSettledByTheNextFetch(*base, reference);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(ended);
}

TEST(TavlinkPowerLoss, AtEveryCallOfAFetchThenFilingFetchingAndFilingEqualsACleanRun) {
  lossAtEveryCall(true);
}

// The second fetch takes again what the first had in a batch but could not
// mark; both batches are then filed in one run, which must know an article
// it filed earlier in the same run and reject that copy as a duplicate.
TEST(TavlinkPowerLoss, AtEveryCallOfAFetchThenFetchingAndFilingEqualsACleanRun) {
  lossAtEveryCall(false);
}

class TavlinkFaults : public ::testing::TestWithParam<const char*> {};

// From the chosen call on, every call of its kind fails (a full disk stays
// full): the fetch keeps what was complete before, and the next one takes
// the rest.
TEST_P(TavlinkFaults, EveryFailingCallThenFetchingAndFilingEqualsACleanRun) {
  const NewsBaseSnapshot reference = cleanRun();
  int injected = 0;
  for (int n = 1; n < 500; ++n) {
    SCOPED_TRACE(std::string(GetParam()) + " call " + std::to_string(n));
    auto base = site();
    const std::string marker = base->root() + "fault-fired";
    ProgramOptions options;
    options.environment = {{"TAVIK_FAULTS", std::string(GetParam()) + ":" + std::to_string(n) + ":" +
                                                (n % 2 ? "ENOSPC" : "EIO") + ":" + marker}};
    ProgramResult first = fetch(*base, options);
    if (!fileExists(marker)) {
      EXPECT_EQ(first.exitCode, 0) << first.err;
      break;
    }
    ++injected;
    EXPECT_TRUE(first.exitCode == 0 || first.exitCode == 1) << first.exitCode << first.err;
    expectSettledByTheNextFetch(*base, reference);
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GT(injected, 0) << "no call of this kind was made";
}

INSTANTIATE_TEST_SUITE_P(Calls, TavlinkFaults,
                         ::testing::Values("open", "write", "sync", "rename", "dirsync"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace tavik::testing
