#pragma once

#include <string>

#include "ui/command.h"

namespace tavik {

// The action of a user program: runs its command line on the shown article
// (runUserProgram). Holds a reference to the command line, which must
// outlive it and its clones.
class RunProgramCommand : public Command {
 public:
  explicit RunProgramCommand(const std::string* commandLine) : commandLine_(commandLine) {}
  int execute(const std::string& argument) override;
  Command* clone() const override { return new RunProgramCommand(commandLine_); }

 private:
  const std::string* commandLine_;
};

// The file the shown article is written to for a user program: TempDir +
// "article-<pid>.tmp", made new (never through a name someone else made
// first) and removed once the program ran, so that two readers in one
// directory never share it.
std::string articleFilePath();

// Writes the shown article (header and body) to articleFilePath(), runs the
// command line with its first "%s" standing for that file (later ones
// vanish) and, when the program left more than 10 bytes there that differ
// from what was written, shows the article from that file. Nothing without
// an article window.
int runUserProgram(const std::string& commandLine);

}  // namespace tavik
