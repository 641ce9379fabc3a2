#ifndef TAVIK_UI_HELP_FILE_H_
#define TAVIK_UI_HELP_FILE_H_

#include <memory>
#include <string>
#include <vector>

#include "ui/application.h"

namespace tavik {

class File;

// One link of a topic: `width` characters of line `row` from `column`,
// leading to topic `topic`.
struct HelpLink {
  int width = 0;
  int column = 0;
  int row = 0;
  int topic = 0;
};

// A topic page as the help file stores it.
struct HelpTopic {
  int width = 0;
  int height = 0;
  std::vector<std::string> lines;
  std::vector<HelpLink> links;
};

struct HelpIndexEntry {
  std::string title;
  int topic = 0;
};

// An open help file (format in help_file_format.md): the topic offsets and
// the index, read at open; topics are read from the file, which stays open,
// each time one is shown. The application owns the one in use.
class HelpFile : public HelpViewer {
 public:
  HelpFile();
  ~HelpFile() override;
  HelpFile(const HelpFile&) = delete;
  HelpFile& operator=(const HelpFile&) = delete;

  // Finds "<name>.HLP" in the current directory, the directory of
  // programPath, each directory of PATH and then each of `moreDirectories`;
  // the first that opens is read. On success it becomes the application's
  // help file (the old one is deleted) and the answer is true. A file that
  // cannot be read in the expected form leaves help unavailable.
  static bool open(const std::string& name, const std::string& programPath,
                   const std::vector<std::string>& moreDirectories = {});

  // Reads the header, offsets and index of the file at path; false (and
  // empty) when it cannot be opened or any part is malformed.
  bool load(const std::string& path);

  // The topic of a title: leading blanks, the first "~", trailing blanks
  // and dots do not count; case does not matter. -1 when none.
  int findTopic(const std::string& title) const;
  // False for a number outside the topics or a topic that does not read.
  bool readTopic(int number, HelpTopic* topic);

  // A topic page in a new modal help window; 0 for a number outside the
  // topics (also when it does not read: nothing is shown then).
  int showTopic(int number);
  // The index in a new modal help window.
  void showIndex() override;
  // The topic of a title, or nothing (0).
  int helpFor(const std::string& title);
  // The topic of a title, else the index; 0 only when help is empty.
  int topicOrIndex(const std::string& title);
  bool showTopic(const std::string& title) override { return helpFor(title) != 0; }

  int topicCount() const { return static_cast<int>(offsets_.size()); }
  // Sorted by title, case-insensitively.
  const std::vector<HelpIndexEntry>& index() const { return index_; }

 private:
  void clear();

  std::unique_ptr<File> file_;
  std::vector<long> offsets_;
  std::vector<HelpIndexEntry> index_;
};

// The application's help file when it is one, else null.
HelpFile* currentHelpFile();

}  // namespace tavik

#endif  // TAVIK_UI_HELP_FILE_H_
