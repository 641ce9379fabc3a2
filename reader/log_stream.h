#pragma once

#include <memory>
#include <string_view>

#include "common/protected.h"
#include "platform/file.h"

namespace tavik {

// A diagnostic stream into an open file ("tavik.log", "dump.mem"); closing
// it closes the file.
class FileDiagnosticStream : public DiagnosticStream {
 public:
  explicit FileDiagnosticStream(std::unique_ptr<File> file) : file_(std::move(file)) {}
  void write(std::string_view text) override {
    if (file_ != nullptr) file_->write(text);
  }
  void close() override { file_.reset(); }
  bool isOpen() const { return file_ != nullptr; }

 private:
  std::unique_ptr<File> file_;
};

}  // namespace tavik
