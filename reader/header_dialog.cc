#include "reader/header_dialog.h"

#include <algorithm>
#include <vector>

#include "common/trace_frame.h"
#include "platform/terminal_keys.h"
#include "message/header_fields.h"
#include "reader/reader_app.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/command.h"
#include "ui/edit_cluster.h"
#include "ui/edit_field.h"
#include "ui/frame_objects.h"
#include "ui/framed_window.h"

namespace tavik {
namespace {

// Columns shown of a long field; it scrolls.
constexpr int kFieldColumns = 46;

// Turns a character limit into the byte capacity given to EditField: the 60 characters of Subject
// become 240 bytes.
constexpr int kBytesPerCharacter = 4;

// What is wrong with a To/Groups text, or nothing: a recipient needs at
// least one letter, and a group list holds no address.
std::string toGroupsProblem(const std::string& text, bool news) {
  const bool letter = std::any_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
  if (!letter) return news ? "Groups: needs a group name" : "To: needs an address";
  const std::size_t at = text.find('@');
  if (news && at != std::string::npos) {
    const std::size_t start = text.find_last_of(" \t,", at);
    const std::size_t begin = start == std::string::npos ? 0 : start + 1;
    const std::size_t end = text.find_first_of(" \t,", at);
    return "Groups: " + text.substr(begin, end == std::string::npos ? std::string::npos : end - begin) +
           " is a mail address";
  }
  return "";
}

bool isBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// The field's capacity in bytes: room for its limit in characters of UTF-8,
// and never less than a value it already holds (one read back from the
// queue is kept whole; the limit is for typing).
int fieldCapacity(int index) {
  const std::size_t limit = headerFieldRow(index).maxLength * kBytesPerCharacter;
  return static_cast<int>(std::max(limit, headerField(index).size()));
}

// The To/Groups field, highlighted while its text breaks the rules.
class ToEdit : public EditField {
 public:
  ToEdit(std::string* variable, bool news, std::string name)
      : EditField(variable, fieldCapacity(kToGroups), std::move(name)), news_(news) {
    characterLimit = static_cast<int>(headerFieldRow(kToGroups).maxLength);
  }
  int confirm(const std::string& text) override { return toGroupsProblem(text, news_).empty() ? 0 : 2; }

 private:
  bool news_;
};

// "O.K.": before the fields are checked and stored, the header's own rules.
// A text that breaks one is shown, and the dialog stays open with the focus
// on the field to mend.
class HeaderOkButton : public FramedButton {
 public:
  HeaderOkButton(FieldLinkList* links, ToEdit* to, EditField* subject, bool news)
      : FramedButton("O.K.", nullptr, 0, FramedButton::kValidatingAccept, true, links),
        to_(to),
        subject_(subject),
        news_(news) {}
  int action() override {
    std::string problem;
    EditField* field = nullptr;
    // A disabled To: (the queue's header editing) cannot be mended here.
    if (!(to_->state & kStateDisabled)) {
      problem = toGroupsProblem(to_->text(), news_);
      field = to_;
    }
    if (problem.empty() && news_ && isBlank(subject_->text())) {
      problem = "An article needs a subject";
      field = subject_;
    }
    if (problem.empty()) return FramedButton::action();
    alert(problem);
    if (field == to_) {
      to_->state |= kStateHighlighted;
      to_->setcFlag(kControlDirty);
    }
    field->setfocus(1);
    return 0;
  }

 private:
  ToEdit* to_;
  EditField* subject_;
  bool news_;
};

// F3: the sender fields from the settings, shown at once; what was typed
// into the other fields stays.
class DefaultValuesCommand : public Command {
 public:
  // Keeps a reference to the settings and plain pointers to the fields, so both must outlive the
  // command and its clones.
  DefaultValuesCommand(const Settings& settings, std::vector<EditField*> senderFields)
      : settings_(settings), senderFields_(std::move(senderFields)) {}
  int execute(const std::string&) override {
    defaultHeaderValues(settings_);
    // The strings have changed behind the fields' backs; reload brings the new values to the
    // screen.
    for (EditField* field : senderFields_) field->reload();
    return 1;
  }
  Command* clone() const override { return new DefaultValuesCommand(settings_, senderFields_); }

 private:
  const Settings& settings_;
  std::vector<EditField*> senderFields_;
};

EditField* contentsEdit(int index) {
  const HeaderFieldRow& row = headerFieldRow(index);
  EditField* field = new EditField(&headerField(index), fieldCapacity(index), row.label);
  // The limits count characters; a UTF-8 character takes up to four bytes.
  field->characterLimit = static_cast<int>(row.maxLength);
  field->setWidth(std::min<int>(static_cast<int>(row.maxLength) + 1, kFieldColumns));
  return field;
}

}  // namespace

int headerDialog(const Settings& settings, int mode, bool toEditable) {
  TAVIK_TRACE("headerDialog", "tavpost");
  if (application == nullptr) return 0;
  const bool news = !isMailMode(mode);
  ToEdit* to = new ToEdit(&headerField(kToGroups), news, news ? "Groups:" : "To:");
  to->setWidth(kFieldColumns);
  if (!toEditable) {
    to->control &= ~kControlActive;
    to->state |= kStateDisabled;
  }
  EditCluster* fields = new EditCluster({to});
  std::vector<EditField*> sender;
  EditField* subject = nullptr;
  std::vector<int> rows = {kSubjectField, kFromField,     kFullNameField, kReplyToField,
                           kReferencesField, kKeywordsField, kSummaryField};
  if (news) {
    rows.push_back(kDistributionField);
    rows.push_back(kFollowupToField);
  }
  rows.push_back(kCcField);
  rows.push_back(kBccField);
  for (int index : rows) {
    EditField* field = contentsEdit(index);
    fields->addField(field);
    if (index == kFromField || index == kFullNameField || index == kReplyToField) {
      sender.push_back(field);
    }
    if (index == kSubjectField) subject = field;
  }
  ButtonVCluster* buttons = new ButtonVCluster(
      {new HeaderOkButton(&fields->links, to, subject, news),
       new FramedButton("F3=Default Values", new DefaultValuesCommand(settings, sender), kKeyF3),
       new FramedButton("Esc=Cancel", nullptr, kKeyEsc, FramedButton::kCancel)},
      "ButtonVCluster", kAlignHExpand | kAlignTop | kClusterTabStop);
  Dialog* dialog = new Dialog(
      new HCluster({fields, new Space(1, 1), buttons}, "HCluster", kAlignHExpand | kAlignVExpand),
      mode == kForwardMode ? "Forwarded Article Header" : "Article Header");
  int result = dialog->execute() == 0 ? 1 : 0;
  completeReplyTo(settings);
  return result;
}

int editHeader(const Settings& settings, int mode, const ReplyContext* article,
               const std::string& subject, const std::string& toGroups) {
  prepareHeader(settings, mode, article, subject, toGroups);
  return headerDialog(settings, mode, true);
}

}  // namespace tavik
