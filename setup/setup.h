#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/settings.h"
#include "setup/journal.h"
#include "setup/setup_command_line.h"

namespace tavik {

// tavsetup after its banner: sets up tavik.ini and the directories and files
// of an installation, adds and removes news groups, lists the settings.
// Progress goes to standard output, errors to standard error. Every action
// either completes or leaves the installation as it was; in a combined
// command the actions run one after another and stop at the first failure.
class Setup {
 public:
  // Answers to questions are read from input, one line each.
  explicit Setup(std::FILE* input = stdin) : input_(input) {}

  // Returns the exit code: 0, or 1 after an error.
  int run(const std::vector<std::string>& args);

 private:
  // Creates the directory TAVIK (else SNEWS) names when it is missing, so
  // that the settings find their home there.
  bool makeHome();
  bool configure(const SetupRequest& request);
  bool chooseValues(const SetupRequest& request, std::vector<std::pair<IniItem*, std::string>>* chosen);
  // For a directory setting, creates the directory an answer names (empty),
  // or the message why it cannot be; "" for other settings.
  std::string prepareDirectory(const IniItem& item, const std::string& value);
  bool makeInstallation(const std::vector<std::pair<IniItem*, std::string>>& chosen);
  // Folders, MailQueue and TempDir hold mail, queued messages and work
  // files: a directory made for them is the user's alone.
  bool holdsPrivateFiles(const IniItem& item) const;
  bool saveSettings();
  bool settingsComplete();
  bool addGroups(const std::vector<std::string>& names);
  bool removeGroups(const std::vector<std::string>& names, bool yes);
  bool show();

  // One answer line without its line end; false at the end of the input.
  bool readAnswer(std::string* answer);
  bool fail(const std::string& message);
  // A temporary file the next step may leave behind when it fails; one that
  // was there before is not ours to remove.
  void noteTemporary(const std::string& path);

  std::FILE* input_;
  Journal journal_;
  std::unique_ptr<Settings> settings_;
  bool configured_ = false;
  std::vector<std::string> madeWhileAsking_;
};

}  // namespace tavik
