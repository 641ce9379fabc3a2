/*
 * Holds the table of commands and turns each row into an OptionIniItem that ties a settings key, a
 * default key and a caption to an action. The constructor hands its items to the list with the
 * colours first and then the rows in table order; binding() later finds an item by its settings
 * key, which is how the menus reach the commands. The bindings and the user-program trigger share
 * the one toolBar_.
 */
#include "reader/reader_options.h"

#include <cstring>

#include "reader/reader_commands.h"
#include "ui/colour_set.h"
#include "ui/command.h"
#include "ui/key_names.h"

namespace tavik {

// Rows must number exactly kCommandCount: one too many does not compile, and one too few leaves a
// last row of null pointers, which the constructor would go on to use.
const CommandSpec kCommandTable[kCommandCount] = {
    {"Article/neXt unread", "Tab", "[->]", nextUnread},
    {"Article/Next", "^N", "[>>]", nextArticle},
    {"Article/Previous", "^P", "[<<]", previousArticle},
    {"Article/First", "^F", "", firstArticle},
    {"Article/Last", "^L", "", lastArticle},
    {"Article/mark Read", "^R", "", readArticle},
    {"Article/mark Unread", "^U", "", unreadArticle},
    {"Article/Delete", "^D", "", deleteArticle},
    {"Article/undeleTe", "", "", undeleteArticle},
    {"Article/Append to file", "^A", "", saveArticle},
    {"Article/Save to folder", "^S", "", folderArticle},
    {"Article/Search", "F4", "[Art?]", searchArticle},
    {"Article/ROT13", "", "", ROT13Article},
    {"Thread/Next", "AltN", "", nextThread},
    {"Thread/Previous", "AltP", "", previousThread},
    {"Thread/First", "AltF", "", firstThread},
    {"Thread/Last", "AltL", "", lastThread},
    {"Thread/mark Read", "AltR", "[MkRd]", readThread},
    {"Thread/mark Unread", "AltU", "", unreadThread},
    {"Thread/Delete", "AltD", "", deleteThread},
    {"Thread/undeleTe", "", "", undeleteThread},
    {"Thread/Kill", "AltK", "[Kill]", killThread},
    {"Thread/reVive", "", "", reviveThread},
    {"Thread/Append", "", "", saveThread},
    {"Thread/Save to folder", "", "", folderThread},
    {"Thread/Search", "F5", "[Th?]", searchThread},
    {"Group/Next", "F3", "", nextGroup},
    {"Group/Previous", "ShF3", "", previousGroup},
    {"Group/First", "", "", firstGroup},
    {"Group/Last", "", "", lastGroup},
    {"Group/mark Read", "", "", readGroup},
    {"Group/mark Unread", "", "", unreadGroup},
    {"Group/Search", "F6", "[Grp?]", searchGroup},
    {"Search/Continue", "F2", "[??]", continueSearch},
    {"Write article/Mail", "AltM", "[Mail]", mailReplyToArticle},
    {"Write article/Comment", "AltC", "[Comment]", commentToArticle},
    {"Write article/Begin", "AltB", "[Post]", sendArticle},
    {"Write article/Edit outgoing mail", "", "", editMailQueue},
    {"Write article/Forward", "", "", forwardArticle},
    {"Options/Wordwrap", "", "", configureWordwrap},
    {"Options/Re-read alias file", "", "", rereadAliases},
    {"Exit/Exit program", "AltF4", "", exitProg},
    // The key stays as installed tavik.ini files have it, so their bindings apply.
    {"Exit/Shell to DOS", "", "", shellEscape},
    {"Exit/eXit nosave", "", "", exitNoSave},
    {"Exit/Quick exit", "", "", exitQuick},
};

ReaderOptions::ReaderOptions(IniItemList* list)
    : colorDefault_("ColorDefault", ColorDefault.colors, list),
      colorAlert_("ColorAlert", ColorAlert.colors, list),
      colorHelp_("ColorHelp", ColorHelp.colors, list) {
  // The trigger is made only when the loop meets the key "Article/ROT13", right after that row's
  // own item. Renaming or removing the row would leave trigger_ null, and userOptions()
  // dereferences it without a test.
  for (const CommandSpec& spec : kCommandTable) {
    bindings_.push_back(std::make_unique<OptionIniItem>(spec.key, keyFromName(spec.defaultKey),
                                                        spec.caption,
                                                        new FunctionCommand(spec.action),
                                                        &toolBar_, list));
    // User programs are read between the article and the thread commands.
    if (std::strcmp(spec.key, "Article/ROT13") == 0)
      trigger_ = std::make_unique<UserOptionTrigger>(&toolBar_, list);
  }
}

ReaderOptions::~ReaderOptions() {
  // The trigger and the bindings were given toolBar_'s address, so they go while it still exists;
  // as the first member it is destroyed last.
  trigger_.reset();
  bindings_.clear();
}

// Compares the keys one by one, case included, so "Article/undelete" does not find
// "Article/undeleTe". The item stays owned by bindings_, and the pointer is good until this object
// is destroyed.
OptionIniItem* ReaderOptions::binding(std::string_view key) const {
  for (const std::unique_ptr<OptionIniItem>& item : bindings_) {
    if (item->key() == key) return item.get();
  }
  return nullptr;
}

}  // namespace tavik
