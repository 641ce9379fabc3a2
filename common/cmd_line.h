#pragma once

#include <string>
#include <vector>

namespace tavik {

// One command-line switch. value() is null until the switch is given; then it
// is "" for a switch without argument and the argument text otherwise.
class CmdLineOption {
 public:
  CmdLineOption(char letter, std::string help, bool takesArgument = false)
      : help_(std::move(help)), letter_(letter), takesArgument_(takesArgument) {}
  virtual ~CmdLineOption() = default;

  // Characters of text consumed, negative when text is not acceptable. A
  // switch without argument consumes nothing; one with an argument takes it
  // all.
  virtual int parse(const char* text);

  bool given() const { return value_ != nullptr; }
  const char* value() const { return value_; }
  const std::string& help() const { return help_; }
  char letter() const { return letter_; }
  bool takesArgument() const { return takesArgument_; }

 protected:
  const char* value_ = nullptr;

 private:
  std::string help_;
  char letter_;
  bool takesArgument_;
};

// Switches in listing order, each a letter after "-"; letters may be combined
// in one argument ("-nv"). Parsing stops at the first argument that does not
// begin with "-".
class CmdLine {
 public:
  CmdLine(std::vector<CmdLineOption*> options, std::string argumentText, std::string name = {})
      : options_(std::move(options)),
        argumentText_(std::move(argumentText)),
        name_(std::move(name)) {}

  // argc and argv are advanced past the switches: afterwards argv[1] ..
  // argv[argc-1] are the remaining arguments. An unknown letter or a rejected
  // argument prints the usage listing and ends the program with exit code 1.
  void parseArguments(int& argc, char**& argv);

  [[noreturn]] void usage(const char* message, const char* offending) const;

 private:
  CmdLineOption* find(char letter) const;

  std::vector<CmdLineOption*> options_;
  std::string argumentText_;
  std::string name_;
};

}  // namespace tavik
