#ifndef TAVIK_UI_FILE_NAME_FIELD_H_
#define TAVIK_UI_FILE_NAME_FIELD_H_

#include <cstdint>
#include <string>

#include "ui/edit_field.h"
#include "ui/file_list.h"

namespace tavik {

// The characters of a file name.
extern const char kFileNameCharacters[];

// An edit field for a path, whose history list is a FileList of the
// directory it names (F4, Down, or a click on its arrow). `kind` (the file
// list's kind word) says what the field accepts when the focus leaves it: a
// directory only with kListDirectories, a file only with kListFiles, and
// with kListWritable only a file that can be written; a name that does not
// exist only with `allowNew` and an existing directory part. Names keep
// their case.
class FileNameField : public EditField {
 public:
  FileNameField(char* variable, std::string name, bool allowNew, uint16_t kind, int capacity);
  FileNameField(std::string* variable, std::string name, bool allowNew, uint16_t kind,
                int capacity);

  List* historyList() override;
  // A ":" only as the second character.
  bool validate(const std::string& text) override;
  int confirm(const std::string& text) override;

  bool allowNew;
  uint16_t kind;
};

}  // namespace tavik

#endif  // TAVIK_UI_FILE_NAME_FIELD_H_
