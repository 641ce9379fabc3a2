#include "reader/search_dialog.h"

#include "common/trace_frame.h"
#include "reader/field_dialog.h"
#include "reader/search_pattern.h"
#include "ui/application.h"
#include "ui/edit_field.h"

namespace tavik {
namespace {

// Every printable character, UTF-8 included, typed letters folded to lower
// case (the field is a lower-case field).
constexpr char kPatternChars[] = "";

constexpr int kFieldColumns = 40;

// 60 characters of up to four bytes each.
constexpr int kPatternBytes = SearchPattern::kMaxPattern * 4;
char g_searchText[kPatternBytes + 1] = "";

}  // namespace

int searchDialog() {
  TAVIK_TRACE("searchDialog(", "tavik");
  if (application == nullptr) return 0;
  EditField* field = new LowerCaseField(g_searchText, kPatternBytes, "Search for", kPatternChars);
  field->characterLimit = SearchPattern::kMaxPattern;
  // The whole 60 columns would not fit beside the prompt and the buttons
  // on an 80-column screen; the field scrolls.
  field->setWidth(kFieldColumns);
  if (!runFieldDialog(field, "Enter search string")) return 0;
  searchPattern().compilePat(g_searchText);
  return 1;
}

}  // namespace tavik
