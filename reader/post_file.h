#pragma once

#include <memory>
#include <string>

namespace tavik {

class FileLock;
class Settings;

// The posting file of one composition. It is TempDir + "post.tmp", one file
// ("Retain previous posting" takes up what it holds), for the reader that
// holds the fcntl write lock on TempDir + "post.lck" while it composes: the
// lock is on a file of its own because an editor may replace post.tmp by a
// new file. A second reader composing meanwhile writes TempDir +
// "post-<pid>.tmp" instead and removes it once the message is queued.
//
// One composition at a time: the object lives from the quote (or the queue
// entry read back) until the message is queued or given up.
class Composition {
 public:
  explicit Composition(const Settings& settings);
  ~Composition();
  Composition(const Composition&) = delete;
  Composition& operator=(const Composition&) = delete;

  const std::string& postFile() const { return postFile_; }
  // The message is in the queue: a file of this reader's own goes.
  void queued();

 private:
  std::string postFile_;
  std::unique_ptr<FileLock> lock_;
  bool ownFile_ = false;
};

// The posting file of the composition under way; TempDir + "post.tmp" of
// the running reader when none is.
std::string currentPostFile();

}  // namespace tavik
