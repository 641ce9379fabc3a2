// The exit commands and the other entries of the Exit, Options and Help
// menus that need no dialog.

#include <cstdio>

#include "common/checked_file.h"
#include "common/program_info.h"
#include "common/settings.h"
#include "common/trace_frame.h"
#include "reader/group_list.h"
#include "reader/log_stream.h"
#include "reader/reader_app.h"
#include "reader/reader_commands.h"
#include "reader/work_files.h"
#include "reader/user_text_file.h"
#include "ui/application.h"
#include "ui/colour_set.h"
#include "ui/help_file.h"
#include "ui/standard_dialogs.h"

namespace tavik {
namespace {

// Writes the read list (the mail groups save their state with it) and ends
// the program.
int saveAndExit(int16_t purgeMail) {
  ReaderApp* reader = readerApp();
  if (reader == nullptr) return 1;
  reader->purgeMailOnExit = purgeMail;
  if (GroupList* groups = reader->state().groupList()) {
    std::string problem = groups->writeReadList(purgeMail != 0);
    if (!problem.empty()) alert(problem);
  }
  reader->exitProgram(0);
  return 1;
}

}  // namespace

int exitProg(const std::string&) {
  TAVIK_TRACE("exitProg", "tavik");
  return saveAndExit(1);
}

int exitQuick(const std::string&) {
  TAVIK_TRACE("exitQuick", "tavik");
  return saveAndExit(0);
}

int exitNoSave(const std::string&) {
  TAVIK_TRACE("exitNoSave", "tavik");
  if (ReaderApp* reader = readerApp()) reader->exitProgram(0);
  return 1;
}

int toggleSwapOut(const std::string&) {
  // The check entry has flipped swapOutCheck already.
  if (ReaderApp* reader = readerApp())
    reader->settings().swapOut.set(reader->swapOutCheck ? "1" : "0");
  return 1;
}

int continueProgram(const std::string&) { return 1; }

int memoryDump(const std::string&) {
  TAVIK_TRACE("memoryDump", "tavik");
  ReaderApp* reader = readerApp();
  const std::string path = reader != nullptr ? workFilePath(reader->settings(), "dump.mem") : "dump.mem";
  CheckedFile file;
  // One file for every dump, appended to (O_APPEND) by whoever writes.
  if (!openUserText(file, path, "a", "Memory dump file", kWorkFile)) return 1;
  FileDiagnosticStream stream(file.release());
  stream.write("Dump ...\n");
  dumpAll(stream);
  return 1;
}

int helpAbout(const std::string&) {
  ReaderApp* reader = readerApp();
  if (reader == nullptr) return 1;
  const Settings& s = reader->settings();
  std::string address = s.userId.value() + "@" + s.nodeName.value() + "." + s.domain.value() +
                        " (" + s.name.value() + ")";
  messageBox("Tavik Usenet news reader\nVersion " + std::string(kSuiteVersion) + "\n" + address +
                 "\n" + s.organisation.value(),
             ColorAlert);
  return 1;
}

int helpTopic(const std::string& label) {
  if (HelpFile* help = currentHelpFile()) help->topicOrIndex(label);
  return 1;
}

}  // namespace tavik
