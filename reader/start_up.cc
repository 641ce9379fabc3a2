// The reader's entry: everything main does, in its order, with the
// long-lived objects as function statics so that every way out through
// std::exit (the exit commands, a confirmed Ctrl-Break, fatal) destroys
// them in reverse order: the reader's windows and groups, the application
// (terminal restored), the kill list (written), the settings (written),
// the bindings.

#include <cstdio>
#include <cstring>

#include "common/checked_file.h"
#include "common/fatal.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/terminal_device.h"
#include "platform/terminal_signals.h"
#include "reader/alias_list.h"
#include "reader/kill_list.h"
#include "reader/memory_reserve.h"
#include "reader/reader_app.h"
#include "reader/reader_help.h"
#include "reader/reader_log.h"
#include "reader/reader_options.h"
#include "ui/application.h"
#include "ui/colour_set.h"
#include "ui/standard_dialogs.h"

namespace tavik {
namespace {

void showFatal(std::string_view message) {
  // alert() writes to the log while the reader ends unattended.
  if (application != nullptr) alert(std::string(message));
}

void showOpenFailure(const std::string& text) { alert(text); }

constexpr char kNoTerminal[] = "tavik needs a terminal; usage: tavik [-m]\n";

bool monochromeRequested(int argc, char** argv) {
  return argc > 1 && (std::strcmp(argv[1], "-m") == 0 || std::strcmp(argv[1], "/m") == 0);
}

}  // namespace

int tavikMain(int argc, char** argv) {
  allocateMemoryReserve();
  TAVIK_TRACE("main", "tavik");

  static ReaderLogFile log;
  if (log.stream.isOpen()) setLogStream(&log.stream);

  // The bindings must be registered before the settings read tavik.ini.
  static ReaderOptions options;
  static Settings settings;
  if (settings.validate(stdout)) {
    std::fputs("Please run tavsetup\n", stdout);
    return 1;
  }
  static KillList killList(KillList::killFilePath(settings));

  installOutOfMemoryHandler();
  setFatalHandler(showFatal);
  setOpenFailureReporter(showOpenFailure);

  if (!screenBackend()->available()) {
    std::fputs(kNoTerminal, stderr);
    return 2;
  }
  // Monochrome, by "-m" or for a terminal without colours, is for this run:
  // tavik.ini keeps the colours it gave.
  static KeptColorSets configuredColours;
  // The screen opens only once the settings are known to be good, so that
  // "Please run tavsetup" reaches an ordinary terminal.
  static Application app;
  // From here a hangup or SIGTERM saves the session before it ends.
  app.onEndRequest = endSessionOnRequest;
  catchEndSignals();
  if (monochromeRequested(argc, argv)) {
    ColorDefault = kMonochromeDefault;
    ColorAlert = kMonochromeAlert;
    ColorHelp = kMonochromeAlert;
  }
  // After the screen, so that "Invalid alias file" can be shown.
  loadAliases(settings);
  static ReaderApp reader(options, settings, killList);
  reader.start();
  openReaderHelp(argc > 0 ? argv[0] : "");
  reader.run();
  return 0;
}

}  // namespace tavik
