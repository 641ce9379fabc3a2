#pragma once

#include "reader/log_stream.h"

namespace tavik {

// "tavik.log" in the current directory, opened for appending when the
// reader starts; the diagnostic reports of the run go there. It is LF
// text, like every other log of the system. A run that wrote nothing to it
// leaves no empty file behind.
struct ReaderLogFile {
  ReaderLogFile();
  ~ReaderLogFile();
  ReaderLogFile(const ReaderLogFile&) = delete;
  ReaderLogFile& operator=(const ReaderLogFile&) = delete;

  static constexpr const char* kName = "tavik.log";
  FileDiagnosticStream stream;
};

}  // namespace tavik
