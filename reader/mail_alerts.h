#pragma once

#include <memory>
#include <string>

#include "mail/mail_events.h"

namespace tavik {

class ProgressWindow;

// The mail engine's events in the reader: failures as alerts, progress in a
// progress window while a mail file is indexed.
class MailAlerts : public MailEvents {
 public:
  MailAlerts();
  ~MailAlerts() override;

  void alert(const std::string& text) override;
  void progressStart(const std::string& name, int64_t total) override;
  void progressAdvance(int64_t done) override;
  void progressFinish() override;

 private:
  std::unique_ptr<ProgressWindow> progress_;
};

}  // namespace tavik
