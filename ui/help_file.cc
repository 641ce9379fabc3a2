/*
 * Finds a help file on disk, keeps its topic offsets and sorted index in memory, and reads one
 * topic page at a time from the open file. A title goes through the index to a topic number, the
 * number through the offset table to a place in the file, and the page read there goes into a
 * modal window. Parsing runs through a small scanner with one byte of pushback. A file whose
 * header, offset table or index is malformed is dropped whole.
 */
#include "ui/help_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/environment.h"
#include "platform/file.h"
#include "ui/help_window.h"

namespace tavik {
namespace {

// Limits that keep a damaged file from asking for absurd amounts of memory.
constexpr int kMaxTopics = 100000;
constexpr int kMaxIndexEntries = 100000;
constexpr int kMaxPageSide = 1000;
constexpr int kMaxLinks = 1000;
constexpr std::size_t kMaxLine = 255;

// The reads of the file in the manner of a formatted scan: numbers skip
// white space before them; a field width bounds the characters taken.
class Scanner {
 public:
  explicit Scanner(File& file) : file_(file) {}

  int get() {
    if (pending_ != kNone) {
      int c = pending_;
      pending_ = kNone;
      return c;
    }
    return file_.getChar();
  }
  void unget(int c) { pending_ = c; }

  // Leading white space does not count towards the width, but a sign does. The byte that ends the
  // number is pushed back, so the caller can test the separator: with width 6, "1234567" gives
  // 123456 and leaves the 7 to be read next. Without a digit the answer is false and *value keeps
  // its old content.
  bool number(long* value, int width = 10) {
    int c = get();
    while (c >= 0 && std::isspace(c)) c = get();
    bool negative = false;
    int used = 0;
    if (c == '-' || c == '+') {
      negative = c == '-';
      c = get();
      ++used;
    }
    long result = 0;
    int digits = 0;
    while (c >= 0 && std::isdigit(c) && used < width) {
      result = result * 10 + (c - '0');
      ++digits;
      ++used;
      c = get();
    }
    unget(c);
    if (digits == 0) return false;
    *value = negative ? -result : result;
    return true;
  }

  bool number(int* value) {
    // Nine characters give at most 999999999, so the cast to a 32-bit int loses nothing.
    long v = 0;
    if (!number(&v, 9)) return false;
    *value = static_cast<int>(v);
    return true;
  }

  // The rest of the line without its line feed (at most kMaxLine bytes).
  bool restOfLine(std::string* line) {
    line->clear();
    // A pushed-back byte is the first one of this line; when it is the line feed itself, the line
    // is empty.
    if (pending_ != kNone) {
      int c = get();
      if (c < 0) return false;
      if (c == '\n') return true;
      line->push_back(static_cast<char>(c));
    }
    std::string piece;
    if (!file_.readLine(piece, kMaxLine)) return !line->empty();
    if (!piece.empty() && piece.back() == '\n') piece.pop_back();
    line->append(piece);
    if (line->size() > kMaxLine) line->resize(kMaxLine);
    return true;
  }

 private:
  static constexpr int kNone = -2;
  File& file_;
  int pending_ = kNone;
};

// The casts are needed because tolower is undefined for negative char values, which bytes above
// 127 can have.
bool equalFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool lessFolded(const HelpIndexEntry& a, const HelpIndexEntry& b) {
  return std::lexicographical_compare(
      a.title.begin(), a.title.end(), b.title.begin(), b.title.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
      });
}

// "  ~Open ..." becomes "Open". The tilde is removed after the leading blanks, so a blank that
// follows it stays.
std::string normalisedTitle(const std::string& title) {
  std::size_t start = title.find_first_not_of(' ');
  std::string t = start == std::string::npos ? std::string() : title.substr(start);
  std::size_t tilde = t.find('~');
  if (tilde != std::string::npos) t.erase(tilde, 1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '.')) t.pop_back();
  return t;
}

std::string directoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash + 1);
}

std::string joined(const std::string& directory, const std::string& file) {
  if (directory.empty() || directory.back() == '/') return directory + file;
  return directory + "/" + file;
}

}  // namespace

HelpFile::HelpFile() = default;
HelpFile::~HelpFile() = default;

HelpFile* currentHelpFile() {
  return application != nullptr ? dynamic_cast<HelpFile*>(application->helpFile) : nullptr;
}

void HelpFile::clear() {
  file_.reset();
  offsets_.clear();
  index_.clear();
}

bool HelpFile::open(const std::string& name, const std::string& programPath,
                    const std::vector<std::string>& moreDirectories) {
  const std::string fileName = name + ".HLP";
  std::vector<std::string> places = {fileName};
  std::string programDirectory = directoryOf(programPath);
  if (!programDirectory.empty()) places.push_back(joined(programDirectory, fileName));
  // POSIX separates PATH entries with ":"; an empty entry is the current
  // directory, tried first already.
  if (std::optional<std::string> path = environmentVariable("PATH")) {
    std::size_t start = 0;
    // An empty entry has end equal to start and adds nothing, so "/bin::/opt" gives two places.
    // The last entry sets end to the size, which moves start past it and ends the loop.
    while (start <= path->size()) {
      std::size_t end = path->find(':', start);
      if (end == std::string::npos) end = path->size();
      if (end > start) places.push_back(joined(path->substr(start, end - start), fileName));
      start = end + 1;
    }
  }
  for (const std::string& directory : moreDirectories)
    places.push_back(joined(directory, fileName));

  auto help = std::make_unique<HelpFile>();
  for (const std::string& place : places) {
    std::unique_ptr<File> probe = File::open(place, "rb");
    if (probe == nullptr) continue;
    probe.reset();
    // The first file that opens is the one used, readable or not.
    if (!help->load(place) || application == nullptr) return false;
    // The old help file goes only after the new one has loaded, so a failed load leaves it in
    // place. release passes the ownership to the application.
    delete application->helpFile;
    application->helpFile = help.release();
    return true;
  }
  return false;
}

bool HelpFile::load(const std::string& path) {
  clear();
  file_ = File::open(path, "rb");
  if (file_ == nullptr) return false;
  Scanner in(*file_);
  int topics = 0;
  int entries = 0;
  bool ok = in.number(&topics) && in.number(&entries) && topics >= 0 && topics <= kMaxTopics &&
            entries >= 0 && entries <= kMaxIndexEntries;
  for (int i = 0; ok && i < topics; ++i) {
    long offset = 0;
    // The width of 6 matches the table that compileHelp writes: six columns and a line feed for
    // each offset.
    ok = in.number(&offset, 6) && offset >= 0;
    if (ok) offsets_.push_back(offset);
  }
  for (int i = 0; ok && i < entries; ++i) {
    HelpIndexEntry entry;
    ok = in.number(&entry.topic) && in.get() == ' ' && in.restOfLine(&entry.title);
    if (ok) index_.push_back(std::move(entry));
  }
  if (!ok) {
    clear();
    return false;
  }
  // The sort is stable, so titles that differ only in case keep their file order and findTopic
  // returns the first of them.
  std::stable_sort(index_.begin(), index_.end(), lessFolded);
  return true;
}

int HelpFile::findTopic(const std::string& title) const {
  std::string wanted = normalisedTitle(title);
  for (const HelpIndexEntry& entry : index_) {
    if (equalFolded(entry.title, wanted)) return entry.topic;
  }
  return -1;
}

// When the answer is false after the range check, *topic may hold a partly read page, so callers
// must test the result before using it.
bool HelpFile::readTopic(int number, HelpTopic* topic) {
  if (file_ == nullptr || number < 0 || number >= topicCount()) return false;
  *topic = HelpTopic();
  // The file stays open between topics, so a state left by an earlier read is cleared before this
  // one.
  file_->clearError();
  if (!file_->seek(offsets_[number])) return false;
  Scanner in(*file_);
  int links = 0;
  // The get takes the line feed that number pushed back; left there, it would be read as an empty
  // first line of the page.
  if (!in.number(&topic->width) || !in.number(&topic->height) || !in.number(&links) ||
      in.get() != '\n')
    return false;
  if (topic->width < 0 || topic->width > kMaxPageSide || topic->height < 0 ||
      topic->height > kMaxPageSide || links < 0 || links > kMaxLinks)
    return false;
  for (int i = 0; i < topic->height; ++i) {
    std::string line;
    if (!in.restOfLine(&line)) return false;
    topic->lines.push_back(std::move(line));
  }
  for (int i = 0; i < links; ++i) {
    HelpLink link;
    // Link values are not range-checked here. HelpPage tests row and column before it cuts a
    // label, and showTopic turns down a topic number outside the file.
    if (!in.number(&link.width) || !in.number(&link.column) || !in.number(&link.row) ||
        !in.number(&link.topic))
      return false;
    topic->links.push_back(link);
  }
  return true;
}

int HelpFile::showTopic(int number) {
  if (number < 0 || number >= topicCount()) return 0;
  HelpTopic topic;
  // An unreadable topic still gives 1, with no window, so topicOrIndex does not fall back to the
  // index for it.
  if (!readTopic(number, &topic) || application == nullptr) return 1;
  HelpWindow* window = HelpWindow::forTopic(*this, number, topic);
  application->makeModal(window);
  return 1;
}

void HelpFile::showIndex() {
  if (application == nullptr) return;
  application->makeModal(HelpWindow::forIndex(*this));
}

int HelpFile::helpFor(const std::string& title) {
  int number = findTopic(title);
  if (number < 0) return 0;
  return showTopic(number);
}

int HelpFile::topicOrIndex(const std::string& title) {
  if (file_ == nullptr) return 0;
  if (helpFor(title) == 0) showIndex();
  return 1;
}

}  // namespace tavik
