/*
 * Gives the fuzz entries their common footing: a fatal stop becomes an exception, scratch files
 * live in one directory per process, and whole files move between memory and disk. runUntilFatal
 * installs the handler before it runs a body, so a FatalStop thrown here is caught there. The
 * scratch directory is made on the first call of scratchRoot, which also registers its removal at
 * exit. Failed writes and directory creation abort through broken, while a file that cannot be
 * opened for reading comes back as an empty string.
 */
#include "fuzz/fuzz_support.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "common/fatal.h"

namespace tavik::fuzz {
namespace {

void throwFatal(std::string_view message) {
  abandonFatalStop();
  throw FatalStop{std::string(message)};
}

std::string makeScratchRoot() {
  std::string parent = "/dev/shm";
  struct stat info;
  // The shared memory directory is taken only when it is a directory and writable; an empty TMPDIR
  // counts as unset.
  if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(parent.c_str(), W_OK) != 0) {
    const char* tmp = std::getenv("TMPDIR");
    parent = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  // A process that crashed (the point of fuzzing) left its directory behind:
  // the name carries the process id, so the next one can clear it.
  const std::string prefix = "tavik-fuzz-";
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(parent, ignored)) {
    std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // strtol stops at the dash, so "tavik-fuzz-123-abc" gives 123. A name without digits gives 0,
    // which the test below refuses because kill would take 0 as the caller's process group.
    long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
    // Signal 0 sends nothing and only asks whether the process exists. Any error but ESRCH, such
    // as EPERM for another user's process, leaves the directory alone.
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }
  std::string pattern = parent + "/" + prefix + std::to_string(getpid()) + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern + "/";
}

std::string* rootToRemove = nullptr;

void removeScratchRoot() {
  if (rootToRemove == nullptr) return;
  std::error_code ignored;
  std::filesystem::remove_all(*rootToRemove, ignored);
}

}  // namespace

void installFatalHandler() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  setFatalHandler(throwFatal);
}

void broken(const std::string& what) {
  std::fprintf(stderr, "tavik fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

const std::string& scratchRoot() {
  static const std::string root = [] {
    std::string made = makeScratchRoot();
    // The heap copy is never freed: root is destroyed before the exit hook runs, because its
    // destructor is registered after the hook, and exit works in reverse order.
    rootToRemove = new std::string(made);
    std::atexit(removeScratchRoot);
    return made;
  }();
  return root;
}

void writeWholeFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) broken("cannot create " + path);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    broken("cannot write " + path);
  }
  // Buffered bytes may reach the disk only at the close, so a full disk can show up here first.
  if (std::fclose(file) != 0) broken("cannot close " + path);
}

std::string readWholeFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  std::string text;
  char buffer[16384];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return text;
}

bool fileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

void makeDirectory(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) broken("cannot make " + path);
}

void removeFile(const std::string& path) { unlink(path.c_str()); }

// The views point into input, which must outlive them. With count 3, "a\n--8<--\nb" gives "a", "b"
// and an empty part; with count 2, a second separator stays inside the last part.
std::vector<std::string_view> splitParts(std::string_view input, std::size_t count) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    std::size_t at = input.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kPartSeparator.size());
  }
  parts.push_back(input);
  while (parts.size() < count) parts.push_back({});
  return parts;
}

}  // namespace tavik::fuzz
