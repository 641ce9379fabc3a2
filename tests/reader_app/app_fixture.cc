/*
 * Brings the reader up on an in-memory terminal and takes it down again. startApp() builds the
 * objects that others take by reference first, and stopApp() releases them in the reverse order,
 * then puts the terminal devices and default colours back.
 */
#include "tests/reader_app/app_fixture.h"

#include "tests/support/temp_dir.h"
#include "ui/colour_set.h"

namespace tavik::testing {

AppFixture::~AppFixture() { stopApp(); }

void AppFixture::startApp() {
  // Lets a test call this twice; on a fresh fixture the pointers are null and the resets do
  // nothing.
  stopApp();
  useTerminalDevices(&term_, &term_);
  env_ = std::make_unique<ScopedEnv>("TAVIK", base().root());
  options_ = std::make_unique<ReaderOptions>();
  settings_ = std::make_unique<Settings>();
  // A failure returns here with reader_ still null.
  ASSERT_FALSE(settings_->validate(stderr));
  killList_ = std::make_unique<KillList>(KillList::killFilePath(*settings_));
  app_ = std::make_unique<RecordingApplication>();
  reader_ = std::make_unique<TestReader>(*options_, *settings_, *killList_);
  reader_->start();
}

void AppFixture::stopApp() {
  reader_.reset();
  app_.reset();
  killList_.reset();
  settings_.reset();
  options_.reset();
  env_.reset();
  useTerminalDevices(nullptr, nullptr);
  ColorDefault = kStandardColorDefault;
  ColorAlert = kStandardColorAlert;
  ColorHelp = kStandardColorHelp;
}

void AppFixture::run() { reader_->run(); }

int AppFixture::rowWith(const std::string& text) const {
  for (int y = 0; y < term_.rows(); ++y) {
    if (row(y).find(text) != std::string::npos) return y;
  }
  return -1;
}

std::string AppFixture::iniText() { return readFile(base().root() + "tavik.ini"); }

}  // namespace tavik::testing
