#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace tavik {

// Holds one open file or none. An open that fails with a description builds
// "Error opening <description>\n<path>\nusing mode <mode>" and hands it to the
// open-failure reporter: fatal in the command-line programs, a message box in
// the reader (which then carries on). Without a description a failure is
// silent and the caller checks the result.
class CheckedFile {
 public:
  CheckedFile() = default;
  ~CheckedFile() { close(); }
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  bool open(const std::string& path, std::string_view mode, const char* description = nullptr);
  void close() { file_.reset(); }

  bool isOpen() const { return file_ != nullptr; }
  File* get() const { return file_.get(); }
  File* operator->() const { return file_.get(); }
  File& operator*() const { return *file_; }
  // Hands the open file over to the caller.
  std::unique_ptr<File> release() { return std::move(file_); }

 private:
  std::unique_ptr<File> file_;
};

// Receives the text of a failed open with a description. The default calls
// fatal. Returns the previous reporter; nullptr restores the default.
using OpenFailureReporter = void (*)(const std::string& text);
OpenFailureReporter setOpenFailureReporter(OpenFailureReporter reporter);

std::string openFailureText(std::string_view description, std::string_view path,
                            std::string_view mode);

}  // namespace tavik
