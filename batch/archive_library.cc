/*
 * Resolves libarchive's functions by name with dlopen and dlsym and hands out one shared table of
 * pointers. The first call to archiveLibrary runs load, which binds each entry through bind; later
 * calls get the stored outcome. A failed load is remembered too, with its reason, and is not tried
 * again in the same process.
 */
#include "batch/archive_library.h"

#include <dlfcn.h>

namespace tavik {
namespace {

struct Loaded {
  ArchiveLibrary library{};
  bool ok = false;
  std::string reason;
};

// Function is deduced from the field passed in, so the cast follows the type libarchive's own
// header declares. The reason is written only on failure.
template <typename Function>
bool bind(void* handle, const char* name, Function* function, std::string* reason) {
  *function = reinterpret_cast<Function>(::dlsym(handle, name));
  if (*function == nullptr) *reason = std::string("libarchive lacks ") + name;
  return *function != nullptr;
}

Loaded load() {
  Loaded loaded;
  // The name the build was linked against; the plain name as a fallback.
  void* handle = ::dlopen(TAVIK_ARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) handle = ::dlopen("libarchive.so", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    loaded.reason = error != nullptr ? error : "libarchive not found";
    return loaded;
  }
  ArchiveLibrary& l = loaded.library;
  std::string& r = loaded.reason;
  // The chain stops at the first missing symbol, so the reason names that one and the later
  // pointers stay null. The table is usable only when ok is true. The handle stays open because
  // the pointers refer into it.
  loaded.ok = bind(handle, "archive_read_new", &l.readNew, &r) &&
              bind(handle, "archive_read_free", &l.readFree, &r) &&
              bind(handle, "archive_read_support_filter_gzip", &l.supportGzip, &r) &&
              bind(handle, "archive_read_support_filter_bzip2", &l.supportBzip2, &r) &&
              bind(handle, "archive_read_support_filter_xz", &l.supportXz, &r) &&
              bind(handle, "archive_read_support_filter_compress", &l.supportCompress, &r) &&
              bind(handle, "archive_read_support_format_raw", &l.supportRaw, &r) &&
              bind(handle, "archive_read_open", &l.readOpen, &r) &&
              bind(handle, "archive_read_next_header", &l.readNextHeader, &r) &&
              bind(handle, "archive_read_data", &l.readData, &r) &&
              bind(handle, "archive_filter_count", &l.filterCount, &r) &&
              bind(handle, "archive_filter_code", &l.filterCode, &r) &&
              bind(handle, "archive_error_string", &l.errorString, &r);
  return loaded;
}

}  // namespace

const ArchiveLibrary* archiveLibrary(std::string* reason) {
  static const Loaded loaded = load();
  if (!loaded.ok) {
    *reason = loaded.reason;
    return nullptr;
  }
  return &loaded.library;
}

}  // namespace tavik
