#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/read_block.h"

namespace tavik {

class RawFile;

// Writes handed over by Files in write-behind mode (see File::writeBehind):
// background threads do the system's writes while the program goes on
// preparing the next bytes. Each file's blocks are written in the order
// they were submitted. A stream in submission order has each block written
// after every block submitted before it, across all files: what a program
// hands over after the text it describes (a history line) reaches its file
// after that text, as with writes of its own. Streams whose bytes only need
// their own order are shared out over several writer threads where the
// machine has the processors, since one thread's copying into the system's
// cache is slower than a plain copy of a file. After a failed write the
// rest of that stream is dropped and the error waits for its File.
class WriteBehind {
 public:
  enum class Order {
    kSubmission,  // after everything handed over before
    kOwnFile,     // after the file's own earlier bytes only
  };
  // What the threads keep of one File.
  struct Stream {
    Stream(RawFile& file, Order order, std::size_t lane)
        : raw(file), order(order), lane(lane) {}
    RawFile& raw;
    const Order order;
    const std::size_t lane;           // the writer thread that writes it
    std::atomic<int> outstanding{0};  // blocks submitted, not yet written
    std::atomic<int> error{0};        // the first failure's errno
  };
  // A stream for file, on the next writer thread in turn.
  std::unique_ptr<Stream> newStream(RawFile& file, Order order);

  // The process's one writer; its threads are started on first use and
  // never stopped: an exit may come from anywhere, and what is still queued
  // then is lost as it would be in a crash.
  static WriteBehind& shared();
  // False when the system would not start a thread; Files then write for
  // themselves.
  bool started() const { return started_; }
  // How many threads write; streams are shared out over them in turn.
  std::size_t writerThreads() const;

  // Queues bytes (taken over) for stream and gives back an empty buffer to
  // fill next. Waits while too many bytes are in flight.
  std::string submit(Stream& stream, std::string&& bytes);
  // One run of a block's bytes: lent ones (held by one of its blocks), or
  // its own from offset on.
  struct Piece {
    const char* lent;
    std::size_t offset;
    std::size_t size;
  };
  // submit() of the pieces one after another; the read blocks they were
  // lent from are held until they are written. pieces and holds are taken
  // over and given back empty.
  std::string submitPieces(Stream& stream, std::string&& own, std::vector<Piece>& pieces,
                           std::vector<std::shared_ptr<ReadBlock>>& holds);
  // Tells whether a commit asked for with commitLater has been made.
  struct Commit {
    std::atomic<bool> done{false};  // made, or failed
    std::atomic<int> error{0};      // the failure's errno
    bool made() const { return done.load(std::memory_order_acquire) && error.load() == 0; }
  };

  // Asks the system to start writing stream's file to stable storage once
  // its blocks submitted so far are written (RawFile::startWriteback).
  void startWriteback(Stream& stream);
  // Once the blocks submitted so far, of every stream, are written,
  // commits the file system holding stream's file to stable storage
  // (RawFile::syncFileSystem), on the thread that starts writebacks; a
  // failure is stream's error. The Commit returned tells when it is made:
  // from then on everything written before it is on the disk.
  std::shared_ptr<Commit> commitLater(Stream& stream);
  // Returns once every block submitted for stream is written or dropped.
  void wait(Stream& stream);
  // Closes the file on the thread that starts writebacks. Closing the last
  // link to a big file that was renamed over or removed frees its pages,
  // which takes about as long as writing them did; nobody needs to wait
  // for it.
  void closeLater(std::unique_ptr<RawFile> file);

 private:
  WriteBehind();
  struct State;
  State* state_;
  bool started_ = false;
};

}  // namespace tavik
