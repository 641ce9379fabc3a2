/*
 * Tells compressed batches from plain ones by their first line and gets both to the unbatcher as
 * plain files. fileBatch makes the choice; for a compressed batch uncompressBatch opens input and
 * output, and decode streams one into the other through libarchive. The label line must be read
 * off first, because decode starts at the input's current position. The temporary file lives only
 * until the unbatcher returns its verdict.
 */
#include "batch/compressed_batch.h"

#include <array>
#include <cstdio>
#include <memory>

#include "batch/archive_library.h"
#include "common/visible_text.h"
#include "platform/environment.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/process_runner.h"

namespace tavik {
namespace {

constexpr std::size_t kFirstLineLimit = 511;
constexpr std::size_t kBlockSize = 64 * 1024;
const char* const kCompressedKeywords[] = {"#! cunbatch", "#! gunbatch", "#! bunbatch",
                                           "#! xunbatch"};

// Only the line is folded, so the keywords must be lower case. This is a prefix test: "#! CUNBATCH
// 12" matches "#! cunbatch".
bool startsWithFolded(std::string_view line, std::string_view keyword) {
  if (line.size() < keyword.size()) return false;
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    char a = line[i];
    char b = keyword[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The compressed bytes come through the platform's files, not through
// libarchive's own file opening.
struct Source {
  File* file;
  std::array<char, kBlockSize> block;
};

// Reuses one block for every call, so the bytes handed out last until the next read.
la_ssize_t readBlock(struct archive*, void* data, const void** buffer) {
  auto* source = static_cast<Source*>(data);
  *buffer = source->block.data();
  std::size_t got = source->file->read(source->block.data(), source->block.size());
  // Zero means end of data to libarchive, so a read error must be reported as -1 or a cut-off
  // batch would look complete.
  if (got == 0 && source->file->error()) return -1;
  return static_cast<la_ssize_t>(got);
}

bool decode(File& in, File& out, std::string* reason) {
  const ArchiveLibrary* lib = archiveLibrary(reason);
  if (lib == nullptr) return false;
  auto freeReader = [lib](struct archive* a) { lib->readFree(a); };
  std::unique_ptr<struct archive, decltype(freeReader)> reader(lib->readNew(), freeReader);
  if (!reader) {
    *reason = "out of memory";
    return false;
  }
  struct archive* a = reader.get();
  // Only the four formats news servers use; libarchive's catch-all would
  // also start external programs for formats it does not build in.
  lib->supportGzip(a);
  lib->supportBzip2(a);
  lib->supportXz(a);
  lib->supportCompress(a);
  lib->supportRaw(a);
  auto source = std::make_unique<Source>();
  source->file = &in;
  if (lib->readOpen(a, source.get(), nullptr, readBlock, nullptr) != ARCHIVE_OK) {
    *reason = lib->errorString(a) ? lib->errorString(a) : "unknown compression";
    return false;
  }
  struct archive_entry* entry = nullptr;
  // The raw format presents the whole stream as a single entry, so one header is read and no loop
  // over entries is needed. A warning still leaves the data readable.
  int status = lib->readNextHeader(a, &entry);
  if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
    *reason = lib->errorString(a) ? lib->errorString(a) : "unknown compression";
    return false;
  }
  // With no filter in the chain the data was never compressed: a label that
  // lies is not filed as if it were true.
  if (lib->filterCount(a) < 2 || lib->filterCode(a, 0) == ARCHIVE_FILTER_NONE) {
    *reason = "not compressed data";
    return false;
  }
  std::array<char, kBlockSize> block;
  for (;;) {
    la_ssize_t got = lib->readData(a, block.data(), block.size());
    if (got == 0) break;
    if (got < 0) {
      *reason = lib->errorString(a) ? lib->errorString(a) : "damaged data";
      return false;
    }
    if (!out.write(block.data(), static_cast<std::size_t>(got))) {
      *reason = errorText(out.lastError());
      return false;
    }
  }
  // Reaching the end of the data is not enough for success; the input must also be free of read
  // errors.
  if (in.error()) {
    *reason = errorText(in.lastError());
    return false;
  }
  return true;
}

}  // namespace

bool isCompressedBatchLine(std::string_view line) {
  for (const char* keyword : kCompressedKeywords) {
    if (startsWithFolded(line, keyword)) return true;
  }
  return false;
}

bool uncompressBatch(const std::string& path, const std::string& plainPath, std::string* reason) {
  int error = 0;
  std::unique_ptr<File> in = File::open(path, "rb", &error);
  if (!in) {
    *reason = errorText(error);
    return false;
  }
  std::string line;
  // Besides checking the label, this read moves the input past it to the first compressed byte.
  if (!in->readLine(line, kFirstLineLimit) || !isCompressedBatchLine(line)) {
    *reason = "not a compressed batch";
    return false;
  }
  // Opened only once the label is accepted, so a file that is not a compressed batch never creates
  // or empties plainPath.
  std::unique_ptr<File> out = File::open(plainPath, "wb", &error);
  if (!out) {
    *reason = errorText(error);
    return false;
  }
  bool ok = decode(*in, *out, reason);
  // Closing can still fail while buffered bytes are written out, so success is settled only after
  // it.
  if (ok && !out->close()) {
    *reason = errorText(out->lastError());
    ok = false;
  }
  // The handle is released before the name is removed, also when decode failed and close was never
  // called.
  out.reset();
  if (!ok) FileSystem::current().remove(plainPath, &error);
  return ok;
}

Unbatcher::Verdict fileBatch(Unbatcher& unbatcher, const std::string& path, int64_t modified,
                             const std::string& tempDir, int64_t* filedSize) {
  bool compressed = false;
  {
    // Closed before filing starts: filing may need every descriptor there is.
    std::unique_ptr<File> batch = File::open(path, "rb");
    std::string line;
    // For a compressed batch this size stands, taken before decoding; for a plain one the
    // unbatcher's own figure replaces it below.
    if (batch) *filedSize = batch->size();
    compressed = batch && batch->readLine(line, kFirstLineLimit) && isCompressedBatchLine(line);
  }
  // A file that could not be opened lands here as well and is left to processBatchFile.
  if (!compressed) {
    Unbatcher::Verdict verdict = unbatcher.processBatchFile(path, modified);
    *filedSize = unbatcher.batchSize();
    return verdict;
  }
  static int serial = 0;
  // The process id keeps runs sharing tempDir apart, and the serial keeps batches within a run
  // apart: the second one in process 4711 becomes "tavbatch-4711-2.tmp".
  std::string plainPath = tempDir + "tavbatch-" + std::to_string(processId()) + "-" +
                          std::to_string(++serial) + ".tmp";
  std::printf("Uncompressing %s\n", visibleText(path).c_str());
  std::string reason;
  if (!uncompressBatch(path, plainPath, &reason)) {
    std::printf("Cannot uncompress %s: %s; batch kept\n", visibleText(path).c_str(),
                visibleText(reason).c_str());
    return Unbatcher::Verdict::kKeep;
  }
  Unbatcher::Verdict verdict = unbatcher.processBatchFile(plainPath);
  int error = 0;
  // Removed whatever the verdict, which the caller applies to the compressed original.
  FileSystem::current().remove(plainPath, &error);
  return verdict;
}

}  // namespace tavik
