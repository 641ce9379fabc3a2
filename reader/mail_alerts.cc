/*
 * Turns mail events into reader user interface calls; a progress window exists only between
 * progressStart and progressFinish.
 */
#include "reader/mail_alerts.h"

#include <algorithm>

#include "reader/progress_window.h"
#include "reader/reader_app.h"

namespace tavik {
namespace {

// The progress bar counts in 32 bits.
int32_t barValue(int64_t value) { return static_cast<int32_t>(std::min<int64_t>(value, 0x7fffffff)); }

}  // namespace

MailAlerts::MailAlerts() = default;
// Defined here because destroying progress_ needs the complete ProgressWindow, which the header
// only forward-declares.
MailAlerts::~MailAlerts() = default;

// Unqualified, the name would find this member and recurse forever.
void MailAlerts::alert(const std::string& text) { tavik::alert(text); }

void MailAlerts::progressStart(const std::string& name, int64_t total) {
  progress_ = std::make_unique<ProgressWindow>();
  progress_->start(name, barValue(total));
}

void MailAlerts::progressAdvance(int64_t done) {
  // Without a preceding start, or after a finish, the call does nothing.
  if (progress_ != nullptr) progress_->advance(barValue(done));
}

void MailAlerts::progressFinish() {
  if (progress_ != nullptr) progress_->finish();
  progress_.reset();
}

}  // namespace tavik
