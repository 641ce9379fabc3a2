#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "common/protected.h"

namespace tavik {

// One active function. Made on the stack on entry and destroyed on exit, so
// the stack registry lists the active functions, innermost first, and an
// assertion report shows where the program was.
class TraceFrame : public Named {
 public:
  // line keeps its low 16 bits.
  TraceFrame(std::string function, std::string file, unsigned line)
      : Named(std::move(function)), file_(std::move(file)), line_(static_cast<uint16_t>(line)) {}

  const std::string& function() const { return name(); }
  const std::string& file() const { return file_; }
  uint16_t line() const { return line_; }

  // "Function %s@%p in file %s at line %u\n".
  void print(DiagnosticStream& stream) const override;

 private:
  std::string file_;
  uint16_t line_;
};

}  // namespace tavik

// TAVIK_TRACE("nextUnread", "tavik"); at the top of a function.
#define TAVIK_TRACE(function, file) ::tavik::TraceFrame tavikTraceFrame_(function, file, __LINE__)
