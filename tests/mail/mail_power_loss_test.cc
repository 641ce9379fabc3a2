// A power loss at any call of a mail file's rewrite (the purge through a new
// file, the in-place rewrite with its mark) loses no message and doubles
// none: after the next start every message is there once, whole, and a
// clean rewrite then leaves what one clean rewrite leaves.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mail/mail_events.h"
#include "mail/mail_file.h"
#include "mail/mail_index.h"
#include "mail/mail_purge.h"
#include "newsbase/article_flags.h"
#include "newsbase/index_entry.h"
#include "platform/crash_simulation.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "tests/support/power_loss.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

std::string message(int n, bool read) {
  return "From a" + std::to_string(n) + "@x Sun Jan  3 08:00:00 2027\nFrom: a@x\nSubject: m" + std::to_string(n) +
         "\nMessage-ID: <m" + std::to_string(n) + "@x>\n" + (read ? "Status: RO\n" : "") + "\nbody " +
         std::to_string(n) + "\n>From the body\n\n";
}

// Message-ID -> how often its body line is in the file.
std::map<std::string, int> bodies(const std::string& text) {
  std::map<std::string, int> seen;
  for (std::size_t at = text.find("\nbody "); at != std::string::npos; at = text.find("\nbody ", at + 1)) {
    ++seen[text.substr(at + 6, text.find('\n', at + 1) - at - 6)];
  }
  return seen;
}

class MailPowerLossTest : public ::testing::TestWithParam<bool> {
 protected:
  MailFile file() const {
    return MailFile(dir_.file("box.txt"), dir_.file("box"), MailBoundary("From "), false, GetParam());
  }
  // The start of a session: an unfinished rewrite finished, the index
  // loaded (built anew when it does not fit).
  MailIndexLoad start() {
    EXPECT_TRUE(finishInterruptedPurge(file()));
    std::unique_ptr<File> mail = File::open(dir_.file("box.txt"), "rb");
    SilentMailEvents events;
    return loadMailIndex(*mail, file(), "box", 1000, events);
  }
  // The body number of each listed message, by its index record.
  std::vector<std::string> listed() {
    std::vector<std::string> numbers;
    const std::string text = readFile(dir_.file("box.txt"));
    std::unique_ptr<File> index = File::open(dir_.file("box.cdx"), "rb");
    IndexEntry entry;
    HashString hash;
    while (index != nullptr && entry.read(*index, &hash)) {
      if (leftForPurge(entry)) continue;
      const std::size_t at = text.find("\nbody ", static_cast<std::size_t>(entry.offset));
      numbers.push_back(at == std::string::npos ? "" : text.substr(at + 6, text.find('\n', at + 1) - at - 6));
    }
    return numbers;
  }
  // Exit program with message 2 deleted and message 4 read.
  void exitProgram(const MailIndexLoad& load) {
    std::vector<uint8_t> flags = load.flags;
    const std::vector<std::string> numbers = listed();
    for (std::size_t i = 0; i < flags.size() && i < numbers.size(); ++i) {
      if (numbers[i] == "2") flags[i] |= kDeletedFlag;
      if (numbers[i] == "4") flags[i] |= kReadFlag;
    }
    SilentMailEvents events;
    saveMailFile(file(), flags, events);
  }
  void reset() {
    for (const char* name : {"box.txt", "box.cdx", "box.tmp", "box.tdx", "box.put"}) std::remove(dir_.file(name).c_str());
    std::string text;
    for (int n = 1; n <= 5; ++n) text += message(n, n == 1);
    writeFile(dir_.file("box.txt"), text);
    start();
  }

  TempDir dir_;
};

TEST_P(MailPowerLossTest, AtEveryCallEveryMessageIsThereOnceAndTheNextExitFinishes) {
  reset();
  exitProgram(start());
  const std::string clean = readFile(dir_.file("box.txt"));
  ASSERT_EQ(bodies(clean), (std::map<std::string, int>{{"1", 1}, {"3", 1}, {"4", 1}, {"5", 1}}));

  bool ended = false;
  for (long n = 1; n < 400 && !ended; ++n) {
    const PowerLoss loss = powerLossAt(n);
    SCOPED_TRACE(describe(loss));
    reset();
    const MailIndexLoad before = start();
    CrashPlan plan;
    ASSERT_TRUE(parseCrashPlan(powerLossEnvironment(dir_.path(), loss).second, &plan));
    plan.threads = false;
    const pid_t child = ::fork();
    if (child == 0) {
      CrashSimulatingFileSystem crashing(posixFileSystem(), plan);
      FileSystem::setCurrent(&crashing);
      exitProgram(before);
      crashing.crashAtExit();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ended = powerLossOutcome(dir_.path()) == "exit";
    // What is left: every message once, whole, whatever the rewrite got to.
    const MailIndexLoad after = start();
    const std::map<std::string, int> seen = bodies(readFile(dir_.file("box.txt")));
    for (const auto& [body, count] : seen) EXPECT_EQ(count, 1) << "body " << body;
    for (const char* body : {"1", "3", "4", "5"}) EXPECT_EQ(seen.count(body), 1u) << "body " << body;
    EXPECT_EQ(after.flags.size(), seen.size());
    // The next exit finishes what this one began.
    exitProgram(after);
    EXPECT_EQ(bodies(readFile(dir_.file("box.txt"))), bodies(clean));
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_TRUE(ended);
}

INSTANTIATE_TEST_SUITE_P(Rewrites, MailPowerLossTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("InPlace") : std::string("ThroughANewFile");
                         });

}  // namespace
}  // namespace tavik::testing
