/*
 * Keeps the run's log open from construction to destruction, then closes it and removes it by name
 * if its size is zero.
 */
#include "reader/reader_log.h"

#include <memory>

#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {

ReaderLogFile::ReaderLogFile() : stream(File::open(kName, "ab")) {}

ReaderLogFile::~ReaderLogFile() {
  if (!stream.isOpen()) return;
  stream.close();
  FileSystem& fs = FileSystem::current();
  int error = 0;
  OpenFlags read;
  read.read = true;
  std::unique_ptr<RawFile> file = fs.open(kName, read, &error);
  if (file != nullptr && file->size() == 0) {
    // Lets go of the read handle before the file is removed.
    file.reset();
    fs.remove(kName, &error);
  }
}

}  // namespace tavik
