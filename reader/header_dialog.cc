#include "reader/header_dialog.h"

#include <algorithm>
#include <vector>

#include "common/trace_frame.h"
#include "platform/terminal_keys.h"
#include "message/header_fields.h"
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

constexpr int kBytesPerCharacter = 4;

// The To/Groups field: a recipient needs at least one letter, and a group
// list holds no address.
class ToEdit : public EditField {
 public:
  ToEdit(std::string* variable, bool news, std::string name)
      : EditField(variable, static_cast<int>(headerFieldRow(kToGroups).maxLength) * kBytesPerCharacter,
                  std::move(name)),
        news_(news) {
    characterLimit = static_cast<int>(headerFieldRow(kToGroups).maxLength);
  }
  int confirm(const std::string& text) override {
    bool letter = std::any_of(text.begin(), text.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
    if (!letter || (news_ && text.find('@') != std::string::npos)) return 2;
    return 0;
  }

 private:
  bool news_;
};

// F3: the sender fields from the settings, shown at once; what was typed
// into the other fields stays.
class DefaultValuesCommand : public Command {
 public:
  DefaultValuesCommand(const Settings& settings, std::vector<EditField*> senderFields)
      : settings_(settings), senderFields_(std::move(senderFields)) {}
  int execute(const std::string&) override {
    defaultHeaderValues(settings_);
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
  EditField* field =
      new EditField(&headerField(index), static_cast<int>(row.maxLength) * kBytesPerCharacter, row.label);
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
  }
  ButtonVCluster* buttons = new ButtonVCluster(
      {new FramedButton("O.K.", nullptr, 0, FramedButton::kValidatingAccept, true, &fields->links),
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
