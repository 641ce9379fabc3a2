/*
 * Buffers reads and writes over a RawFile, translates line ends in text mode, and can hand writing
 * and reading ahead to other threads. Everything hangs on rawOffset_: bytes read but not consumed
 * end there, and bytes waiting to be written begin there. So a change from reading to writing
 * first drops the read buffer, and a change back first flushes. With a writer stream, flushWrites
 * only hands bytes over; settle waits for them and must come before anything else uses the raw
 * file's position, size or contents.
 */
#include "platform/file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/lingering_files.h"
#include "platform/parallel_work.h"
#include "platform/read_ahead.h"

namespace tavik {
namespace {

// This thread's files that hold lent bytes (see File::writeFrom).
std::vector<File*>& lendingFiles() {
  // The list belongs to one thread, so a file holding lent bytes must be flushed on the thread
  // that borrowed them, or its entry stays behind.
  thread_local std::vector<File*> files;
  return files;
}

// Order in the list means nothing, so the last entry fills the gap.
void forgetLending(File* file) {
  std::vector<File*>& files = lendingFiles();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i] == file) {
      files[i] = files.back();
      files.pop_back();
      return;
    }
  }
}

struct ParsedMode {
  OpenFlags flags;
  bool text = true;
  bool valid = false;
};

// The first letter picks the access and the rest may come in any order: "w+b" reads and writes,
// creates, truncates and is binary. Without 'b' a file is text. Every early return leaves valid
// false, whatever flags were set by then.
ParsedMode parseMode(std::string_view mode) {
  ParsedMode parsed;
  if (mode.empty()) return parsed;
  bool plus = false;
  for (char c : mode.substr(1)) {
    if (c == '+') {
      plus = true;
    } else if (c == 'b') {
      parsed.text = false;
    } else if (c == 'p') {
      parsed.flags.privateFile = true;
    } else if (c == 'x') {
      parsed.flags.exclusive = true;
    } else if (c == 'l') {
      parsed.flags.noFollow = true;
    } else if (c != 't') {
      return parsed;
    }
  }
  OpenFlags& f = parsed.flags;
  // Exclusive only has a meaning where the file is created, so "rx" is refused.
  if (f.exclusive && mode[0] != 'w' && mode[0] != 'a') return parsed;
  switch (mode[0]) {
    case 'r':
      f.read = true;
      f.write = plus;
      break;
    case 'w':
      f.write = f.create = f.truncate = true;
      f.read = plus;
      break;
    case 'a':
      f.write = f.create = f.append = true;
      f.read = plus;
      break;
    default:
      return parsed;
  }
  parsed.valid = true;
  return parsed;
}

}  // namespace

std::unique_ptr<File> File::open(const std::string& path, std::string_view mode, int* error) {
  ParsedMode parsed = parseMode(mode);
  if (!parsed.valid) {
    if (error) *error = EINVAL;
    return nullptr;
  }
  int openError = 0;
  std::unique_ptr<RawFile> raw = FileSystem::current().open(path, parsed.flags, &openError);
  if (!raw) {
    if (error) *error = openError;
    return nullptr;
  }
  std::unique_ptr<File> file(new File(std::move(raw), path, parsed.text, parsed.flags.append,
                                      parsed.flags.read, parsed.flags.write));
  if (parsed.flags.append) {
    // A stream opened for appending reports its position at the end, so the
    // length of a file just opened with "ab" is its tell().
    int64_t end = file->raw_->seek(0, SEEK_END);
    // A file that cannot seek keeps offset 0 and still opens.
    if (end >= 0) file->rawOffset_ = end;
  }
  return file;
}

// Only a readable file gets a block, so buffer_ is null for the others; peek checks for that.
File::File(std::unique_ptr<RawFile> raw, std::string path, bool text, bool append, bool canRead,
           bool canWrite)
    : raw_(std::move(raw)),
      path_(std::move(path)),
      text_(text),
      append_(append),
      canRead_(canRead),
      canWrite_(canWrite),
      buffer_(canRead ? ReadBlock::take() : nullptr) {}

// After any of the close calls raw_ is null and nothing is left to do. Otherwise the flush also
// takes this file off the lending list, and dropPrefetch waits for requests that still point at
// raw_.
File::~File() {
  if (raw_) {
    flushWrites();
    settle();
    dropPrefetch();
  }
}

// False means only that writing goes on in the calling thread; it is not an error of the file. The
// stream is made once, so a later call with another order changes nothing.
bool File::writeBehind(WriteBehind::Order order) {
  if (!canWrite_ || !raw_->usableFromAnyThread() || !WriteBehind::shared().started()) {
    return false;
  }
  if (!behind_) behind_ = WriteBehind::shared().newStream(*raw_, order);
  return true;
}

// Waits until the writer thread is done with this file's stream, then copies its failure into
// error_. An error already recorded here is kept.
bool File::settle() {
  if (!behind_) return true;
  WriteBehind::shared().wait(*behind_);
  if (int failure = behind_->error.load(std::memory_order_acquire); failure != 0) {
    if (!error_) fail(failure);
    return false;
  }
  return true;
}

bool File::error() const {
  return error_ || (behind_ && behind_->error.load(std::memory_order_acquire) != 0);
}

// A failure in the writer thread is visible here even before settle has copied it.
int File::lastError() const {
  if (!error_ && behind_) {
    if (int failure = behind_->error.load(std::memory_order_acquire); failure != 0) return failure;
  }
  return lastError_;
}

void File::fail(int error) {
  error_ = true;
  lastError_ = error;
}

// Sends out what is pending, or hands it to the writer stream and returns without waiting. With a
// stream, true therefore means only that no failure is known yet; later ones show up in error() or
// settle(). After a failure the pending bytes are dropped, not tried again.
bool File::flushWrites() {
  if (behind_) {
    if (!hasPendingWrites()) return true;
    const bool lent = !pieces_.empty();
    if (int failure = behind_->error.load(std::memory_order_acquire); failure != 0) {
      if (!error_) fail(failure);
      pending_.clear();
    } else {
      // Moved on at the handover, before the bytes are written, so that tell() stays right.
      rawOffset_ += static_cast<int64_t>(pendingSize());
      pending_ = lent ? WriteBehind::shared().submitPieces(*behind_, std::move(pending_),
                                                          pieces_, holds_)
                      : WriteBehind::shared().submit(*behind_, std::move(pending_));
    }
    // The pieces are forgotten even after a failure: they refer to offsets in pending_, which is
    // gone.
    if (lent) {
      pieces_.clear();
      holds_.clear();
      lentSize_ = 0;
      forgetLending(this);
    }
    return !error_;
  }
  std::size_t done = 0;
  while (done < pending_.size()) {
    long n = raw_->write(pending_.data() + done, pending_.size() - done);
    // The system may take fewer bytes than offered, and the loop goes on from there. Zero would
    // loop forever, so it counts as EIO.
    if (n <= 0) {
      fail(n < 0 ? raw_->lastError() : EIO);
      pending_.clear();
      return false;
    }
    done += static_cast<std::size_t>(n);
    rawOffset_ += n;
  }
  pending_.clear();
  return true;
}

// With unread bytes, the raw file stands past the reader's position and has to go back: at
// rawOffset_ 8192 with 100 unread it seeks to 8092. With none the two agree and emptying the
// buffer is enough.
bool File::dropReadAhead() {
  if (readPos_ != readEnd_) return seekRaw(rawOffset_ - static_cast<int64_t>(readEnd_ - readPos_));
  readBegin_ = readPos_ = readEnd_ = 0;
  return true;
}

// Moves the raw file itself and empties the buffer. The writer thread must be finished first,
// since it writes at the same position, and requests made for the old place are dropped before new
// ones start at the new offset.
bool File::seekRaw(int64_t offset) {
  if (!settle()) return false;
  dropPrefetch();
  if (raw_->seek(offset, SEEK_SET) < 0) {
    fail(raw_->lastError());
    return false;
  }
  rawOffset_ = offset;
  readBegin_ = readPos_ = readEnd_ = 0;
  if (readsAhead_) prefetchNext();
  return true;
}

// To be called only when the buffer is used up, as nothing of it is kept. False means the end of
// the file or an error; error_ tells which.
bool File::fillBuffer() {
  if (!canRead_) {
    fail(EBADF);
    return false;
  }
  if (hasPendingWrites() && !flushWrites()) return false;
  if (!settle()) return false;
  return readMore(0, 0) > 0;
}

// Returns fewer than want only at the end of the file, on an error or for a file that cannot read.
// Want must not exceed kBufferSize: the kept bytes and the new ones share one block, and with no
// room left nothing could be added.
std::size_t File::readAhead(std::size_t want) {
  std::size_t available = readEnd_ - readPos_;
  if (available >= want || !canRead_) return available;
  if (hasPendingWrites() && !flushWrites()) return available;
  if (!settle()) return available;
  // The unread bytes stay in front of what comes; they still end at
  // rawOffset_.
  while (readEnd_ - readPos_ < want && readMore(readPos_, readEnd_ - readPos_) > 0) {
  }
  return readEnd_ - readPos_;
}

// Gets the next bytes after rawOffset_, behind the keep unread bytes at from. It takes the oldest
// request read ahead if that fits, else reads directly. Returns the count added, 0 at the end of
// the file, negative on an error; the kept bytes survive in each case.
long File::readMore(std::size_t from, std::size_t keep) {
  std::unique_ptr<ReadAhead::Request> ready;
  if (!prefetch_.empty()) {
    ReadAhead::shared().wait(*prefetch_.front());
    ready = std::move(prefetch_.front());
    prefetch_.pop_front();
    // One that came short (the end of the file) leaves the rest misplaced.
    if (ready->offset != rawOffset_) {
      ready.reset();
      dropPrefetch();
    }
  }
  long n;
  // Swapping blocks avoids copying the new bytes. With 10 bytes kept they go to kPrefetchHeadroom
  // - 10, and reading starts there. The old block may still be lent out: it is let go, not
  // overwritten.
  if (ready && ready->result >= 0 && keep <= kPrefetchHeadroom) {
    // The bytes read ahead, with the kept ones just in front of them.
    char* at = ready->block->bytes() + kPrefetchHeadroom - keep;
    std::memcpy(at, buffer() + from, keep);
    buffer_ = std::move(ready->block);
    readBegin_ = readPos_ = kPrefetchHeadroom - keep;
    n = ready->result;
    readEnd_ = kPrefetchHeadroom + static_cast<std::size_t>(n);
  } else {
    keepUnread(from, keep);
    const std::size_t room = kBufferSize - readEnd_;
    if (ready && ready->result >= 0) {
      // Too much kept to go in front: as much of them as fits after.
      n = std::min<long>(ready->result, static_cast<long>(room));
      std::memcpy(buffer() + readEnd_, ready->block->bytes() + kPrefetchHeadroom,
                  static_cast<std::size_t>(n));
    } else if (ready) {
      n = -1;
      fail(ready->error);
    } else {
      n = readsAhead_ ? raw_->readAt(buffer() + readEnd_, room, rawOffset_)
                      : raw_->read(buffer() + readEnd_, room);
      if (n < 0) fail(raw_->lastError());
    }
    if (n > 0) readEnd_ += static_cast<std::size_t>(n);
  }
  if (n > 0) {
    // Must come before prefetchNext, which starts from rawOffset_ when no request is outstanding.
    rawOffset_ += n;
    if (readsAhead_) prefetchNext();
  }
  return n;
}

// Moves the unread bytes to the front of the buffer. A block that is lent out still has bytes
// waiting to be written, and moving within it would change them, so a new block is used instead.
void File::keepUnread(std::size_t from, std::size_t keep) {
  if (bufferLentOut()) {
    std::shared_ptr<ReadBlock> fresh = freshBlock();
    std::memcpy(fresh->bytes(), buffer() + from, keep);
    buffer_ = std::move(fresh);
  } else {
    std::memmove(buffer(), buffer() + from, keep);
  }
  readBegin_ = readPos_ = 0;
  readEnd_ = keep;
}

void File::prefetchNext() {
  // Several at a time, so that the reader is woken once for them.
  if (prefetch_.size() > kPrefetchDepth / 2) return;
  int64_t offset = rawOffset_;
  // Assumes the last request will be filled completely; readMore notices when it was not.
  if (!prefetch_.empty()) offset = prefetch_.back()->offset + static_cast<int64_t>(kPrefetchSize);
  std::vector<ReadAhead::Request*> started;
  while (prefetch_.size() < kPrefetchDepth) {
    auto request = std::make_unique<ReadAhead::Request>();
    request->raw = raw_.get();
    request->offset = offset;
    request->size = kPrefetchSize;
    request->block = freshBlock();
    request->at = kPrefetchHeadroom;
    offset += static_cast<int64_t>(kPrefetchSize);
    started.push_back(request.get());
    prefetch_.push_back(std::move(request));
  }
  ReadAhead::shared().start(started);
}

// Each request has to finish before it is freed, because the reader thread writes into its block
// and uses raw_.
void File::dropPrefetch() {
  for (const auto& request : prefetch_) ReadAhead::shared().wait(*request);
  prefetch_.clear();
}

// Limited to files that cannot write, so no pending write can make the bytes read ahead stale.
bool File::readAheadOnThread() {
  if (!canRead_ || canWrite_ || !raw_->canReadAt() || !raw_->usableFromAnyThread() ||
      !ReadAhead::shared().started()) {
    return false;
  }
  if (!readsAhead_) {
    readsAhead_ = true;
    prefetchNext();
  }
  return true;
}

// Shows the next bytes without consuming them. The view points into the buffer and lasts until the
// next call that refills or drops it. It may be longer than want, or shorter at the end of the
// file.
std::string_view File::peek(std::size_t want) {
  std::size_t available = readPos_ == readEnd_ || readEnd_ - readPos_ < want
                              ? readAhead(want < kBufferSize ? want : kBufferSize)
                              : readEnd_ - readPos_;
  if (available == 0 && !error_) eof_ = true;
  if (!buffer_) return {};
  return std::string_view(buffer() + readPos_, available);
}

int File::getChar() {
  if (readPos_ == readEnd_ && !fillBuffer()) {
    if (!error_) eof_ = true;
    return -1;
  }
  char c = buffer()[readPos_++];
  if (text_ && c == '\r') {
    // The '\n' may lie in the next block. A '\r' that ends the file or has another byte after it
    // is returned as it is, and that byte stays unread.
    if (readPos_ == readEnd_ && !fillBuffer()) return '\r';
    if (buffer()[readPos_] == '\n') {
      ++readPos_;
      return '\n';
    }
  }
  // Without the cast a byte of 0xFF could look like the -1 that means the end.
  return static_cast<unsigned char>(c);
}

// Reads up to limit bytes or through a '\n', whichever comes first. *complete is false when the
// line goes on beyond the piece. The result is false only when nothing was read.
bool File::readLinePiece(std::string& piece, std::size_t limit, bool* complete) {
  piece.clear();
  bool sawEnd = false;
  while (piece.size() < limit) {
    if (readPos_ == readEnd_ && !fillBuffer()) {
      if (!error_) eof_ = true;
      sawEnd = true;
      break;
    }
    std::size_t room = limit - piece.size();
    std::size_t available = readEnd_ - readPos_;
    std::size_t take = available < room ? available : room;
    const char* start = buffer() + readPos_;
    const void* newline = std::memchr(start, '\n', take);
    if (newline != nullptr) take = static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1;
    piece.append(start, take);
    readPos_ += take;
    if (newline != nullptr) {
      // Looks in piece and not in the buffer, since the '\r' may have come from the block before.
      if (text_ && piece.size() >= 2 && piece[piece.size() - 2] == '\r') {
        piece.erase(piece.size() - 2, 1);
      }
      break;
    }
  }
  bool ended = !piece.empty() && piece.back() == '\n';
  if (complete) *complete = ended || sawEnd;
  // A line of exactly limit bytes is complete too: take its line end now, so
  // that it never comes back as an empty line of its own.
  if (complete && !*complete && piece.size() == limit) {
    std::size_t available = readAhead(2);
    if (available == 0) {
      *complete = true;
    } else if (buffer()[readPos_] == '\n') {
      ++readPos_;
      // In text mode with limit 6, "hello\r\n" fills the piece with "hello\r"; the '\r' makes way
      // and the result is "hello\n". With limit 5 both bytes are still ahead and the branch below
      // takes them.
      if (text_ && piece.back() == '\r') piece.pop_back();
      piece.push_back('\n');
      *complete = true;
    } else if (text_ && available >= 2 && buffer()[readPos_] == '\r' &&
               buffer()[readPos_ + 1] == '\n') {
      readPos_ += 2;
      piece.push_back('\n');
      *complete = true;
    }
  }
  return !piece.empty();
}

// Keeps the start of a line that is too long and reads the rest away, so that the next call begins
// at the next line.
bool File::readLine(std::string& line, std::size_t limit) {
  bool complete = true;
  if (!readLinePiece(line, limit, &complete)) return false;
  if (!complete) {
    std::string rest;
    bool restComplete = false;
    while (!restComplete && readLinePiece(rest, kBufferSize, &restComplete)) {
    }
  }
  return true;
}

// Avoids a copy when the whole line lies in the buffer. The view then lasts until the next read;
// otherwise it points into spare and lasts as long as spare is unchanged. Asking for limit + 1
// allows for the '\n' after a line of exactly limit bytes, as readLine does.
bool File::readLineView(std::string_view* line, std::size_t limit, std::string& spare) {
  if (!text_ && limit < kBufferSize) {
    std::string_view ahead = peek(limit + 1);
    std::size_t span = ahead.size() < limit + 1 ? ahead.size() : limit + 1;
    const void* newline = std::memchr(ahead.data(), '\n', span);
    if (newline != nullptr) {
      std::size_t length =
          static_cast<std::size_t>(static_cast<const char*>(newline) - ahead.data()) + 1;
      *line = ahead.substr(0, length);
      readPos_ += length;
      return true;
    }
  }
  // A long line, the end of the file or text mode.
  if (!readLine(spare, limit)) return false;
  *line = spare;
  return true;
}

std::size_t File::read(void* data, std::size_t size) {
  char* out = static_cast<char*>(data);
  std::size_t done = 0;
  if (text_) {
    while (done < size) {
      int c = getChar();
      if (c < 0) break;
      out[done++] = static_cast<char>(c);
    }
    return done;
  }
  while (done < size) {
    if (readPos_ == readEnd_ && !fillBuffer()) {
      if (!error_) eof_ = true;
      break;
    }
    std::size_t take = readEnd_ - readPos_;
    if (take > size - done) take = size - done;
    std::memcpy(out + done, buffer() + readPos_, take);
    readPos_ += take;
    done += take;
  }
  return done;
}

bool File::write(const void* data, std::size_t size) {
  if (!canWrite_) {
    fail(EBADF);
    return false;
  }
  if (readEnd_ != 0 && !dropReadAhead()) return false;
  // Others may have lengthened the file, so the end is looked up before each new batch. With a
  // writer stream the position is the writer thread's to use, and rawOffset_ is only counted on.
  if (append_ && !hasPendingWrites() && !behind_) {
    int64_t end = raw_->seek(0, SEEK_END);
    if (end < 0) {
      fail(raw_->lastError());
      return false;
    }
    rawOffset_ = end;
  }
  const char* in = static_cast<const char*>(data);
  // What would not fit goes out first: the buffer keeps its one block and
  // is never grown and copied.
  if (hasPendingWrites() && pendingSize() + size > kBufferSize && !flushWrites()) return false;
  if (pending_.capacity() < kBufferSize) pending_.reserve(kBufferSize);
  if (text_) {
    // Line by line: a byte at a time costs more than the system's write.
    const char* end = in + size;
    while (in < end) {
      const void* newline = std::memchr(in, '\n', static_cast<std::size_t>(end - in));
      if (newline == nullptr) {
        pending_.append(in, end);
        break;
      }
      const char* at = static_cast<const char*>(newline);
      pending_.append(in, at);
      pending_.append("\r\n", 2);
      in = at + 1;
    }
  } else if (pending_.empty() && size >= kBufferSize && !behind_) {
    // Large pieces go straight to the system, saving a copy.
    while (size > 0) {
      long n = raw_->write(in, size);
      if (n <= 0) {
        fail(n < 0 ? raw_->lastError() : EIO);
        return false;
      }
      in += n;
      size -= static_cast<std::size_t>(n);
      rawOffset_ += n;
    }
    return !error_;
  } else {
    const std::size_t offset = pending_.size();
    pending_.append(in, size);
    // Once there are pieces, they alone give the order of own and lent bytes, so new own bytes
    // have to be noted too.
    if (!pieces_.empty()) noteOwnBytes(offset);
  }
  if (pendingSize() >= kBufferSize) return flushWrites();
  return !error_;
}

// With a writer stream the bytes are not copied: pieces point straight into source's buffer. Text
// mode needs its line ends changed and so copies. A source that ends early is no error here; the
// caller learns the amount from source's position.
bool File::writeFrom(File& source, int64_t length) {
  // Only a file that can write has a writer thread's stream.
  const bool lend = behind_ && !text_ && &source != this;
  while (length > 0) {
    std::string_view ahead = source.peek(1);
    if (ahead.empty()) break;
    const auto take = static_cast<std::size_t>(
        std::min<int64_t>(length, static_cast<int64_t>(ahead.size())));
    if (!lend) {
      if (!write(ahead.data(), take)) return false;
    } else {
      if (readEnd_ != 0 && !dropReadAhead()) return false;
      appendLent(source, ahead.data(), take);
      if (pendingSize() >= kBufferSize && !flushWrites()) return false;
    }
    source.skip(take);
    length -= static_cast<int64_t>(take);
  }
  return !error();
}

// Returns how many bytes were taken from source; a negative length means all that is left. With
// 100 asked for and 30 in source's buffer, write takes the 30 and the system copies the other 70
// from start + 30.
int64_t File::copyFrom(File& source, int64_t length) {
  const int64_t start = source.tell();
  if (length < 0) length = INT64_MAX;
  const bool inSystem = !text_ && !source.text_ && !append_ && canWrite_ && source.canRead_ &&
                        &source != this && raw_->canCopyFrom(*source.raw_);
  if (!inSystem) {
    writeFrom(source, length);
    return source.tell() - start;
  }
  // What source has read ahead goes first, from its buffer; then everything
  // written so far must be in the file, since the system writes at its
  // position.
  const auto buffered = static_cast<std::size_t>(
      std::min<int64_t>(length, static_cast<int64_t>(source.readEnd_ - source.readPos_)));
  if (buffered > 0) {
    if (!write(source.buffer() + source.readPos_, buffered)) return 0;
    source.skip(buffered);
  }
  if (!flushWrites() || !settle() || (readEnd_ != 0 && !dropReadAhead())) return source.tell() - start;
  int64_t from = source.tell();
  int64_t left = length - static_cast<int64_t>(buffered);
  bool first = true;
  constexpr std::size_t kMaxPiece = std::size_t{1} << 30;
  while (left > 0) {
    long n = raw_->copyFrom(*source.raw_, from,
                            static_cast<std::size_t>(std::min<int64_t>(left, kMaxPiece)));
    if (n < 0) {
      const int error = raw_->lastError();
      // Only before the first successful piece, when the system has copied nothing yet, can the
      // whole remainder go the other way.
      if (first && (error == ENOSYS || error == EXDEV || error == EOPNOTSUPP || error == EINVAL)) {
        // Not between these two files: the bytes come through us after all.
        if (!source.seekRaw(from)) return from - start;
        writeFrom(source, left);
        return source.tell() - start;
      }
      fail(error);
      break;
    }
    if (n == 0) break;
    first = false;
    from += n;
    left -= n;
    rawOffset_ += n;
  }
  // Source's own position follows what was taken.
  if (!source.seekRaw(from)) return from - start;
  return from - start;
}

// Own bytes stay in pending_ and lent ones in source's block; pieces_ lists both in file order.
// With 2 own bytes pending and 100 lent, it holds an own piece at offset 0 of size 2, then a lent
// one of 100. Bytes directly after the last lent piece extend it.
void File::appendLent(File& source, const char* data, std::size_t size) {
  source.buffer_->markLent();
  if (pieces_.empty()) {
    lendingFiles().push_back(this);
    if (!pending_.empty()) pieces_.push_back({nullptr, 0, pending_.size()});
  }
  // Sharing ownership keeps the block alive after source has moved on to another.
  if (holds_.empty() || holds_.back() != source.buffer_) holds_.push_back(source.buffer_);
  WriteBehind::Piece* last = pieces_.empty() ? nullptr : &pieces_.back();
  if (last != nullptr && last->lent != nullptr && last->lent + last->size == data) {
    last->size += size;
  } else {
    pieces_.push_back({data, 0, size});
  }
  lentSize_ += size;
}

// Offsets count within pending_ alone: 3 own bytes after the 2 own and 100 lent ones make a new
// piece at offset 2, and 2 more extend it to size 5.
void File::noteOwnBytes(std::size_t offset) {
  const std::size_t size = pending_.size() - offset;
  if (size == 0) return;
  WriteBehind::Piece& last = pieces_.back();
  if (last.lent == nullptr && last.offset + last.size == offset) {
    last.size += size;
  } else {
    pieces_.push_back({nullptr, offset, size});
  }
}

bool File::bufferLentOut() const {
  if (buffer_.use_count() > 1) return true;
  // The writer thread let go of it: what it read of the bytes comes first.
  std::atomic_thread_fence(std::memory_order_acquire);
  buffer_->sawReturned();
  return false;
}

std::shared_ptr<ReadBlock> File::freshBlock() {
  if (ReadBlock::lentCount() >= ReadBlock::kMaxLent) {
    // Too much pinned: everything lent goes to the writer threads, which
    // free the blocks as they write them.
    for (File* file : std::vector<File*>(lendingFiles())) file->flushWrites();
    ReadBlock::waitForFewerLent();
  }
  return ReadBlock::take();
}

bool File::printf(const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf uses up args, and a text of 512 bytes or more is formatted a second time.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  bool ok;
  if (n < 0) {
    ok = false;
  } else if (static_cast<std::size_t>(n) < sizeof small) {
    ok = write(small, static_cast<std::size_t>(n));
  } else {
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, copy);
    ok = write(big.data(), static_cast<std::size_t>(n));
  }
  va_end(copy);
  return ok;
}

// At rawOffset_ 1000 with 24 bytes pending this gives 1024. It counts bytes as the file stores
// them, so in text mode a line end counts as two.
int64_t File::tell() const {
  return rawOffset_ - static_cast<int64_t>(readEnd_ - readPos_) +
         static_cast<int64_t>(pendingSize());
}

bool File::seek(int64_t offset, int whence) {
  if (hasPendingWrites() && !flushWrites()) return false;
  if (!settle()) return false;
  int64_t target = offset;
  if (whence == SEEK_CUR) {
    target = tell() + offset;
  } else if (whence == SEEK_END) {
    int64_t end = raw_->size();
    if (end < 0) {
      fail(raw_->lastError());
      return false;
    }
    target = end + offset;
  }
  if (target < 0) {
    fail(EINVAL);
    return false;
  }
  eof_ = false;
  int64_t bufferStart = rawOffset_ - static_cast<int64_t>(readEnd_ - readBegin_);
  // Within the buffer only readPos_ moves, and requests read ahead stay valid. With rawOffset_
  // 5000, readBegin_ 100 and readEnd_ 1100 the buffer covers 4000 to 5000, and target 4200 sets
  // readPos_ to 300.
  if (readEnd_ > readBegin_ && target >= bufferStart && target <= rawOffset_) {
    readPos_ = readBegin_ + static_cast<std::size_t>(target - bufferStart);
    return true;
  }
  return seekRaw(target);
}

int64_t File::size() {
  if (hasPendingWrites() && !flushWrites()) return -1;
  if (!settle()) return -1;
  return raw_->size();
}

bool File::flush() {
  if (!flushWrites()) return false;
  return !error();
}

bool File::sync() {
  // Bytes still with the writer thread would miss the sync, hence the wait.
  if (!flushWrites() || !settle()) return false;
  if (!raw_->sync()) {
    fail(raw_->lastError());
    return false;
  }
  return !error_;
}

// Makes all files durable and names the first in the list that failed, not the first in time. Many
// files that allow it share one commit per file system; otherwise each is synced by itself.
bool File::syncAll(const std::vector<File*>& files, File** failed) {
  // Chars and not bools: threads set neighbouring entries at once, which the packed bits of
  // vector<bool> do not allow.
  std::vector<char> ok(files.size(), 1);
  bool together = true;
  bool gathered = files.size() >= kGatheredSyncFiles;
  for (File* file : files) {
    together = together && file->raw_->usableFromAnyThread();
    gathered = gathered && file->raw_->canSyncFileSystem();
  }
  if (together && gathered) {
    // Everything on its way to the disk first, then waited for file by
    // file, then one commit for each file system.
    for (std::size_t i = 0; i < files.size(); ++i) {
      ok[i] = files[i]->flushWrites() && files[i]->settle();
      if (ok[i]) files[i]->raw_->startWriteback();
    }
    std::vector<uint64_t> committed;
    for (std::size_t i = 0; i < files.size(); ++i) {
      RawFile& raw = *files[i]->raw_;
      if (ok[i] && !raw.writeOutData()) {
        files[i]->fail(raw.lastError());
        ok[i] = false;
      }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      RawFile& raw = *files[i]->raw_;
      const uint64_t id = raw.fileSystemId();
      if (!ok[i] || std::find(committed.begin(), committed.end(), id) != committed.end()) continue;
      // Noted before the commit is tried, so a file system that fails is not asked again by its
      // other files.
      committed.push_back(id);
      if (!raw.syncFileSystem()) {
        files[i]->fail(raw.lastError());
        ok[i] = false;
      }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!ok[i] || files[i]->error_) {
        if (failed != nullptr) *failed = files[i];
        return false;
      }
    }
    return true;
  }
  // One at a time while a sync costs next to nothing (tmpfs, or nothing left
  // to write), where starting threads would cost more than the syncs; once
  // one has to wait for a disk, the rest go side by side, as many at once
  // as there are files, so that the disk gathers their flushes.
  constexpr auto kQuickSync = std::chrono::microseconds(200);
  std::size_t done = 0;
  for (; done < files.size(); ++done) {
    const auto start = std::chrono::steady_clock::now();
    ok[done] = files[done]->sync();
    if (together && std::chrono::steady_clock::now() - start > kQuickSync) {
      ++done;
      break;
    }
  }
  constexpr std::size_t kMaxThreads = 64;
  // If the third of 10 files was slow, done is 3 and the other 7 are synced here. Files that must
  // stay on this thread were all done in the loop above.
  forEachOnThreads(files.size() - done, together ? kMaxThreads : 1,
                   [&](std::size_t i) { ok[done + i] = files[done + i]->sync(); });
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!ok[i]) {
      if (failed != nullptr) *failed = files[i];
      return false;
    }
  }
  return true;
}

// Starts the bytes on their way to the disk without waiting; only sync or a commit makes them
// durable.
bool File::startSync() {
  if (!flushWrites()) return false;
  if (behind_) {
    // After the bytes handed over, in its writer thread's order.
    WriteBehind::shared().startWriteback(*behind_);
    return !error();
  }
  raw_->startWriteback();
  return !error_;
}

// *made is cleared first, so it stays null after a failure or when no commit covering other files
// was queued.
bool File::commitInBackground(std::shared_ptr<WriteBehind::Commit>* made) {
  if (made != nullptr) made->reset();
  if (!flushWrites()) return false;
  if (behind_) {
    std::shared_ptr<WriteBehind::Commit> commit = WriteBehind::shared().commitLater(*behind_);
    // Only a commit of the whole file system says anything of other files.
    if (made != nullptr && raw_->canSyncFileSystem()) *made = std::move(commit);
  }
  return !error();
}

bool File::truncate(int64_t length) {
  // Earlier writes must land before the cut, or they could lengthen the file again afterwards.
  if (!flushWrites() || !settle()) return false;
  if (!dropReadAhead()) return false;
  if (!raw_->truncate(length)) {
    fail(raw_->lastError());
    return false;
  }
  return true;
}

bool File::closeInBackground() {
  if (!raw_) return !error_;
  flushWrites();
  // Brings the stream's failure into error_ before the stream is let go, so the result still tells
  // of it.
  settle();
  dropPrefetch();
  if (raw_->usableFromAnyThread() && WriteBehind::shared().started()) {
    behind_.reset();
    WriteBehind::shared().closeLater(std::move(raw_));
    return !error_;
  }
  return close();
}

bool File::closeLingering() {
  if (!raw_) return !error_;
  flushWrites();
  settle();
  dropPrefetch();
  if (raw_->systemHandle() >= 0) {
    behind_.reset();
    // If lingerOpen declines, the file is closed the usual way below.
    if (lingerOpen(raw_)) return !error_;
  }
  return closeInBackground();
}

bool File::close() {
  if (!raw_) return !error_;
  flushWrites();
  settle();
  // Requests hold a plain pointer to the raw file, so they must end before it is destroyed.
  dropPrefetch();
  raw_.reset();
  return !error_;
}

}  // namespace tavik
