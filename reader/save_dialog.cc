/*
 * Builds a window with one edit field and two buttons for a save command and returns at once; the
 * chosen action runs later, from the accept button. The commands differ in field, title and
 * action, which they pass to one shared builder. The typed names live in static buffers, so they
 * outlast the window.
 */
#include "reader/save_dialog.h"

#include "common/trace_frame.h"
#include "platform/terminal_keys.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/command.h"
#include "ui/edit_cluster.h"
#include "ui/edit_field.h"
#include "ui/file_list.h"
#include "ui/file_name_field.h"
#include "ui/frame_objects.h"
#include "ui/framed_window.h"

namespace tavik {
namespace {

constexpr int kFileNameLength = 64;
constexpr int kFolderNameLength = 8;
constexpr int kFileFieldColumns = 40;
// A blank to "@" and "[" to "~": without capitals the field folds typed
// letters to lower case.
constexpr char kFolderChars[] = " -@[-~";

char g_fileName[kFileNameLength + 1] = "";
char g_folderName[kFolderNameLength + 1] = "";

void showNameDialog(const char* title, EditField* field, FunctionCommand::Function action) {
  // The caller gives up the field in either case: it is deleted here when there is no application
  // to show it, else it goes into the dialog.
  if (application == nullptr) {
    delete field;
    return;
  }
  EditCluster* fields = new EditCluster({field});
  // Built after fields because the accept button takes the address of that cluster's links.
  ButtonVCluster* buttons = new ButtonVCluster(
      {new FramedButton("O.K.", new FunctionCommand(action), 0, FramedButton::kValidatingAccept, true,
                        &fields->links),
       new FramedButton("Esc=Cancel", nullptr, kKeyEsc, FramedButton::kCancel)},
      "ButtonVCluster", kAlignHExpand | kAlignTop | kClusterTabStop);
  Dialog* dialog = new Dialog(
      new HCluster({fields, new Space(1, 1), buttons}, "HCluster", kAlignHExpand | kAlignVExpand), title);
  application->add(dialog);
}

}  // namespace

const char* savedFileName() { return g_fileName; }
const char* savedFolderName() { return g_folderName; }

void saveItem(bool thread, bool part) {
  TAVIK_TRACE("saveItem", "tavik");
  auto* field = new FileNameField(g_fileName, "File name", true, kListFiles, kFileNameLength);
  field->setWidth(kFileFieldColumns);
  // part changes only the title, and only when thread is false; the action is then still
  // saveArticleToFile.
  showNameDialog(thread ? "Append thread to file" : part ? "Save part to file" : "Append article to file", field,
                 thread ? saveThreadToFile : saveArticleToFile);
}

void folderItem(bool thread) {
  TAVIK_TRACE("folderItem", "tavik");
  auto* field = new EditField(g_folderName, kFolderNameLength, "Folder name", kFolderChars);
  showNameDialog(thread ? "Save thread to folder" : "Save article to folder", field,
                 thread ? saveThreadToFolder : saveArticleToFolder);
}

}  // namespace tavik
