#include "expire/expire_run.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/fatal.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace tavik {
namespace {

constexpr std::size_t kCopyBuffer = 16384;

}  // namespace

void ExpireRun::renameFiles(const std::string& path, const std::string& finalExtension,
                            const std::string& temporaryExtension) const {
  FileSystem& fs = FileSystem::current();
  const std::string finalName = path + finalExtension;
  const std::string temporaryName = path + temporaryExtension;
  int error = 0;
  if (update) {
    // rename(2) replaces the old file in one step, so there is no moment
    // without either version.
    if (!fs.rename(temporaryName, finalName, &error)) {
      fatal("Cannot rename " + temporaryName + " to " + finalName + "\n" + errorText(error));
    }
    const std::string directory = containingDirectory(finalName);
    if (std::find(renamedIn.begin(), renamedIn.end(), directory) == renamedIn.end()) {
      renamedIn.push_back(directory);
    }
  } else if (verbose < 3) {
    fs.remove(temporaryName, &error);
  }
}

void ExpireRun::syncRenamed() const {
  for (const std::string& directory : renamedIn) {
    int error = 0;
    if (!FileSystem::current().syncDirectory(directory, &error)) {
      fatal("Cannot sync directory " + directory + "\n" + errorText(error));
    }
  }
  renamedIn.clear();
}

void ExpireRun::writeActive() const {
  if (!update || groups == nullptr) return;
  // The active file's own directory is synced with its rename.
  const std::string own = settings.baseDir.value();
  renamedIn.erase(std::remove(renamedIn.begin(), renamedIn.end(), own), renamedIn.end());
  groups->writeActive([this] { syncRenamed(); });
}

void ExpireRun::outOfSpace(const std::string& name) const {
  writeActive();
  fatal("\nOut of disk space writing " + name + " !!!");
}

void ExpireRun::finishTemporary(File& file, const std::string& name) const {
  // Under -n the temporary is thrown away (or kept for inspection), so it
  // need not reach the disk.
  bool stable = update ? file.sync() : file.flush();
  if (file.error() || !stable || !file.close()) outOfSpace(name);
}

bool copyBytes(File& in, File& out, int64_t length, int64_t* copied) {
  int64_t done = 0;
  bool ok = true;
  if (!in.textMode() && !out.textMode()) {
    // Copied inside the system where it can, as cp copies: the kept text
    // never passes through our memory.
    const int64_t taken = out.copyFrom(in, length);
    if (copied) *copied = taken;
    return !out.error();
  }
  std::unique_ptr<char[]> buffer(new char[kCopyBuffer]);
  while (length < 0 || done < length) {
    std::size_t want = kCopyBuffer;
    if (length >= 0 && static_cast<int64_t>(want) > length - done) {
      want = static_cast<std::size_t>(length - done);
    }
    std::size_t got = in.read(buffer.get(), want);
    if (got == 0) break;
    if (!out.write(buffer.get(), got) || out.error()) {
      ok = false;
      break;
    }
    done += static_cast<int64_t>(got);
  }
  if (copied) *copied = done;
  return ok;
}

}  // namespace tavik
