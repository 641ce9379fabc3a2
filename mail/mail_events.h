#pragma once

#include <cstdint>
#include <string>

namespace tavik {

// What the mail engine tells its user while it works: progress through a
// long indexing, and failures. The reader shows them in its windows; a
// program without a screen writes them to its log.
class MailEvents {
 public:
  virtual ~MailEvents() = default;

  // A failure the user must be told of ("Mail index file corrupt", "Mailbox
  // locked\nTry again later" ...); the work goes on or stops as the
  // operation says.
  virtual void alert(const std::string& text) = 0;

  // Progress through total bytes of the mail file called name.
  virtual void progressStart(const std::string& name, int64_t total) = 0;
  virtual void progressAdvance(int64_t done) = 0;
  virtual void progressFinish() = 0;
};

// Events nobody hears: for callers that check results themselves.
class SilentMailEvents : public MailEvents {
 public:
  void alert(const std::string&) override {}
  void progressStart(const std::string&, int64_t) override {}
  void progressAdvance(int64_t) override {}
  void progressFinish() override {}
};

}  // namespace tavik
