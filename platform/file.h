#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/read_ahead.h"
#include "platform/read_block.h"
#include "platform/write_behind.h"

namespace tavik {

// A buffered stream over a RawFile, with the modes and the text-mode rule the
// suite's file formats were defined with: opened without "b", a "\n" written
// becomes CR LF and a CR LF read becomes "\n" (a lone LF or CR reads as
// itself). Positions (tell, seek) are always byte offsets in the file.
//
// Errors are sticky, as with a C stream: a failed write sets error() until
// clearError(); end of file sets eof().
class File {
 public:
  // Mode as for fopen: "r", "w", "a", each with optional "+" and "b"; and
  // "p" (a file created is private to the user, 0600 whatever the umask
  // leaves), "x" (with "w" or "a": only a new file, as C's "wx"), "l" (the
  // name must not be a symbolic link).
  // Returns nullptr when the file cannot be opened or the mode is malformed;
  // *error (if given) receives the errno value.
  static std::unique_ptr<File> open(const std::string& path, std::string_view mode,
                                    int* error = nullptr);

  ~File();  // flushes
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Reads at most limit bytes of the next line, including its "\n" when that
  // fits; with complete given, a line of exactly limit bytes also gets its
  // "\n" (limit + 1 bytes), so its line end is never left for the next call.
  // Returns false at end of file with nothing read. When the line is longer
  // than limit, *complete (if given) is false and the next call continues the
  // same line.
  bool readLinePiece(std::string& piece, std::size_t limit, bool* complete = nullptr);
  // Reads the next line and keeps at most its first limit bytes; the rest of a
  // longer line is consumed, so a long line never turns into several lines.
  bool readLine(std::string& line, std::size_t limit);
  // The same line readLine(spare, limit) gives, seen in place in the buffer
  // when it lies there whole (binary streams), else copied into spare. The
  // view is valid until the next call on this file.
  bool readLineView(std::string_view* line, std::size_t limit, std::string& spare);
  // Up to size bytes; fewer at end of file or on error.
  std::size_t read(void* data, std::size_t size);
  int getChar();  // -1 at end of file or on error
  // Up to size bytes at offset, past the buffer and without moving the
  // stream; several threads may read at once. Only where canReadAt() (plain
  // files of the system, not test wrappers); -1 on failure. Writes waiting
  // in the buffer are not seen.
  long readAt(void* data, std::size_t size, int64_t offset) {
    return raw_->readAt(data, size, offset);
  }
  bool canReadAt() const { return raw_->canReadAt(); }
  // The bytes read ahead from the position on, without consuming them: at
  // least want of them (fewer at end of file, on error, or when want exceeds
  // the buffer), often more. They are the file's own bytes: text mode's line
  // end rule is not applied. Valid until the next call on this file.
  // Scanning them in place is much cheaper than a copy per line.
  std::string_view peek(std::size_t want);
  // Consumes n bytes of what peek just returned.
  void skip(std::size_t n) { readPos_ += n; }
  static constexpr std::size_t kBufferSize = ReadBlock::kSize;

  bool write(const void* data, std::size_t size);
  // write() of the next length bytes of source (its own bytes, as peek
  // gives them), consuming them there; false when a write failed. Into a
  // binary file that writes behind, the bytes are lent from source's
  // buffer instead of copied: its writer thread writes them from there, and
  // source reads on into a fresh buffer. Fewer bytes are taken when source
  // ends first. Lending files are meant for one thread: a file that holds
  // lent bytes is flushed by the next read of that thread that would
  // otherwise pin too many buffers.
  bool writeFrom(File& source, int64_t length);
  // writeFrom() for long runs: between two binary files of the system (this
  // one not appending) the bytes are copied inside the system, as cp copies,
  // never passing through the program; elsewhere they are read and written.
  // All of source to its end when length is negative. Returns the bytes
  // taken from source; a failed write shows as error().
  int64_t copyFrom(File& source, int64_t length);
  bool write(std::string_view text) { return write(text.data(), text.size()); }
  bool printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  int64_t tell() const;
  bool seek(int64_t offset, int whence = SEEK_SET);  // clears eof
  int64_t size();

  // From now on a full buffer is handed to a background thread to write
  // while the caller goes on; false (and nothing changes) where the file
  // cannot be used from another thread. The bytes and their order in the
  // file stay the same. Every call that needs the file as written (sync,
  // startSync, size, seek, truncate, close, reading) waits for those writes
  // first; a write that failed meanwhile shows as error(). Meant for a file
  // that only this stream writes: an append-mode stream then keeps its own
  // end instead of asking the system before each buffer. With
  // Order::kOwnFile its bytes may reach the file before those other files
  // handed over earlier, written side by side with them (see WriteBehind).
  bool writeBehind(WriteBehind::Order order = WriteBehind::Order::kSubmission);
  // From now on the next bytes are read by a background thread while the
  // caller works on those read before; false (and nothing changes) for a
  // file open for writing or one the system cannot read at an offset from
  // another thread. Positions and bytes stay the same.
  bool readAheadOnThread();

  bool flush();           // hands buffered bytes to the system (or a writer thread)
  bool sync();            // flush, then to stable storage
  // sync() for every file, several at once where the files may be used
  // from another thread: a disk then gathers their flushes instead of
  // making each wait for its own. False when any failed; *failed (if
  // given) is then the first of them in the list.
  // With a few files or more on the system's file systems, their data is
  // written and waited for file by file, and the file system's records
  // committed once for each file system, not once per file.
  static bool syncAll(const std::vector<File*>& files, File** failed = nullptr);
  static constexpr std::size_t kGatheredSyncFiles = 4;
  // Flushes and lets the system start writing to stable storage while the
  // program goes on; false when the flush failed. A sync is still needed.
  bool startSync();
  // Where the file writes behind: once what is handed over is written, a
  // commit of everything written so far on the file system holding it, on
  // a background thread, so that the disk persists a long run's bytes as
  // they come instead of all at the end. Waited for like a write; a sync
  // is still needed. False when the flush failed. With made given, *made
  // tells when that commit is made, from which time everything written
  // before it on this file system is on the disk; it stays null where
  // there is no such commit (no writer thread, or a file system that
  // cannot be committed as a whole).
  bool commitInBackground(std::shared_ptr<WriteBehind::Commit>* made = nullptr);
  // Whether syncAll can commit this file's file system as a whole, and
  // which one that is.
  bool canSyncFileSystem() const { return raw_ && raw_->canSyncFileSystem(); }
  uint64_t fileSystemId() const { return raw_ ? raw_->fileSystemId() : 0; }
  bool truncate(int64_t length);  // flushes first; position is kept
  // Flushes and releases the file; false if anything failed. Nothing but the
  // destructor may follow.
  bool close();
  // close(), but the system's closing is done on a background thread where
  // the file may be used from there: for a file that was just renamed over
  // or removed, whose last close frees all its pages.
  bool closeInBackground();
  // close(), but for a file renamed over or removed whose closing need not
  // be waited for: it lingers open until the program ends (see
  // platform/lingering_files.h), else closes in the background.
  bool closeLingering();

  bool error() const;
  bool eof() const { return eof_; }
  void clearError() { error_ = false; eof_ = false; }
  int lastError() const;
  bool textMode() const { return text_; }
  const std::string& path() const { return path_; }

 private:
  File(std::unique_ptr<RawFile> raw, std::string path, bool text, bool append, bool canRead,
       bool canWrite);

  bool fillBuffer();
  // At least want unread bytes in the buffer (fewer at end of file); the
  // number there.
  std::size_t readAhead(std::size_t want);
  bool dropReadAhead();
  // Moves the descriptor to `offset` and empties the read buffer.
  bool seekRaw(int64_t offset);
  bool flushWrites();
  bool hasPendingWrites() const { return !pending_.empty() || !pieces_.empty(); }
  std::size_t pendingSize() const { return pending_.size() + lentSize_; }
  // Bytes of source's buffer taken as lent ones.
  void appendLent(File& source, const char* data, std::size_t size);
  // Bytes just appended to pending_ at offset, as own bytes among lent ones.
  void noteOwnBytes(std::size_t offset);
  // Whether others still hold the buffer's bytes.
  bool bufferLentOut() const;
  // A block for the buffer; waits first while too many are lent.
  std::shared_ptr<ReadBlock> freshBlock();
  // Reads on after the keep bytes at from, which stay just in front of the
  // new ones (the buffer is replaced where they are lent or were read
  // ahead); the bytes read, 0 at end of file, -1 on failure.
  long readMore(std::size_t from, std::size_t keep);
  // The keep bytes at from moved to the front of a buffer of our own.
  void keepUnread(std::size_t from, std::size_t keep);
  void prefetchNext();
  void dropPrefetch();  // waits for a read ahead and forgets it
  char* buffer() { return buffer_->bytes(); }
  const char* buffer() const { return buffer_->bytes(); }
  // Waits for the writes handed to its writer thread; false when one failed.
  bool settle();
  void fail(int error);

  std::unique_ptr<RawFile> raw_;
  std::string path_;
  bool text_;
  bool append_;
  bool canRead_;
  bool canWrite_;
  bool error_ = false;
  bool eof_ = false;
  int lastError_ = 0;

  // Raw bytes read ahead: buffer_[readPos_, readEnd_) lie at file offset
  // rawOffset_ - (readEnd_ - readPos_). Bytes to write wait in pending_, to
  // go at rawOffset_ (or at the end in append mode).
  // pending_ holds the bytes of this stream; once bytes are lent to it,
  // pieces_ lists what is pending in order (lent bytes and pending_'s), and
  // holds_ the read blocks the lent bytes lie in.
  std::shared_ptr<ReadBlock> buffer_;
  std::size_t readBegin_ = 0;  // the buffer's first byte of the file
  std::size_t readPos_ = 0;
  std::size_t readEnd_ = 0;
  std::string pending_;
  std::vector<WriteBehind::Piece> pieces_;
  std::vector<std::shared_ptr<ReadBlock>> holds_;
  std::size_t lentSize_ = 0;
  // Reads ahead go into a fresh block behind room for bytes kept from the
  // one before, so that those seldom need more than a short copy.
  static constexpr std::size_t kPrefetchHeadroom = 8 * 1024;
  bool readsAhead_ = false;
  static constexpr std::size_t kPrefetchSize = kBufferSize - kPrefetchHeadroom;
  static constexpr std::size_t kPrefetchDepth = 8;
  std::deque<std::unique_ptr<ReadAhead::Request>> prefetch_;  // in file order
  std::unique_ptr<WriteBehind::Stream> behind_;
  int64_t rawOffset_ = 0;
};

}  // namespace tavik
