/*
 * Builds the menu bar one menu at a time: a Collection is filled from a table of rows, wrapped in
 * a title and added to the bar's titles, so source order is the order in which menus and entries
 * are added. Rows that name a settings key take their entry from the matching binding in
 * ReaderOptions, and the others get a new entry with an action of their own. Since a binding gives
 * its entry out once, a command wanted in a second menu needs a row without a key.
 */
#include "reader/reader_menus.h"

#include "common/collection.h"
#include "platform/terminal_keys.h"
#include "reader/reader_commands.h"
#include "reader/reader_options.h"
#include "ui/menu_bar.h"
#include "ui/menu_entry.h"

namespace tavik {
namespace {

// A row uses either binding or action: when binding is set, action is ignored, which is why those
// rows pass nullptr.
struct Item {
  const char* binding;  // settings key, or null for an entry of its own
  const char* text;
  int (*action)(const std::string&);  // for entries of their own
};

void addBindings(Collection& entries, ReaderOptions& options, std::initializer_list<Item> items) {
  for (const Item& item : items) {
    MenuEntry* entry = nullptr;
    if (item.binding != nullptr) {
      // A key that matches no binding leaves entry null, and the row is dropped without a message,
      // so a misspelt or renamed key shows up as a missing menu entry.
      if (OptionIniItem* binding = options.binding(item.binding)) entry = binding->menuItem(item.text);
    } else {
      entry = new MenuEntry(item.text, item.action, 0);
    }
    if (entry != nullptr) entries.append(entry);
  }
}

MenuTitle* title(const char* label, int key, const Collection& entries) {
  return new MenuTitle(label, key, entries);
}

}  // namespace

MenuBar* buildMenuBar(ReaderOptions& options, int16_t* swapOutCheck) {
  Collection titles;

  Collection article;
  addBindings(article, options,
              {{"Article/neXt unread", "ne~Xt unread", nullptr},
               {"Article/Next", "~Next", nullptr},
               {"Article/Previous", "~Previous", nullptr},
               {"Article/First", "~First", nullptr},
               {"Article/Last", "~Last", nullptr},
               {"Article/mark Read", "mark ~Read", nullptr},
               {"Article/mark Unread", "mark ~Unread", nullptr},
               {"Article/Delete", "~Delete", nullptr},
               {"Article/undeleTe", "undele~Te", nullptr},
               {"Article/Append to file", "~Append to file ...", nullptr},
               {"Article/Save to folder", "sav~E to folder ...", nullptr},
               {"Article/Search", "~Search ...", nullptr},
               {"Article/ROT13", "ROT~13", nullptr}});
  // The user programs come from the settings, not from the rows above, so they are appended here,
  // after ROT13 and before the finished collection goes to title().
  for (const std::unique_ptr<UserOptionIniItem>& program : options.userOptions().programs())
    article.append(program->menuItem(program->menuText()));
  titles.append(title("~Article", kHotLetterKey, article));

  Collection thread;
  addBindings(thread, options,
              {{"Thread/Next", "~Next", nullptr},
               {"Thread/Previous", "~Previous", nullptr},
               {"Thread/First", "~First", nullptr},
               {"Thread/Last", "~Last", nullptr},
               {"Thread/mark Read", "mark ~Read", nullptr},
               {"Thread/mark Unread", "mark ~Unread", nullptr},
               {"Thread/Delete", "~Delete", nullptr},
               {"Thread/undeleTe", "undele~Te", nullptr},
               {"Thread/Kill", "~Kill", nullptr},
               {"Thread/reVive", "re~Vive", nullptr},
               {"Thread/Append", "~Append to file ...", nullptr},
               {"Thread/Save to folder", "sav~E to folder ...", nullptr},
               {"Thread/Search", "~Search ...", nullptr}});
  titles.append(title("~Thread", kHotLetterKey, thread));

  Collection group;
  addBindings(group, options,
              {{"Group/Next", "~Next", nullptr},
               {"Group/Previous", "~Previous", nullptr},
               {"Group/First", "~First", nullptr},
               {"Group/Last", "~Last", nullptr},
               {"Group/mark Read", "mark ~Read", nullptr},
               {"Group/mark Unread", "mark ~Unread", nullptr},
               {"Group/Search", "~Search ...", nullptr}});
  titles.append(title("~Group", kHotLetterKey, group));

  Collection search;
  // The first three run the same actions as the Article/Search, Thread/Search and Group/Search
  // bindings, whose entries are already in the menus above; naming those keys here would ask for
  // the same entries a second time.
  addBindings(search, options,
              {{nullptr, "~Article ...", searchArticle},
               {nullptr, "~Thread ...", searchThread},
               {nullptr, "~Group ...", searchGroup},
               {"Search/Continue", "~Continue", nullptr}});
  titles.append(title("~Search", kHotLetterKey, search));

  Collection write;
  // Row order here is independent of the command table, which has Edit outgoing mail before
  // Forward.
  addBindings(write, options,
              {{"Write article/Mail", "~Mail", nullptr},
               {"Write article/Comment", "~Comment to article", nullptr},
               {"Write article/Begin", "~Begin new thread", nullptr},
               {"Write article/Forward", "~Forward article", nullptr},
               {"Write article/Edit outgoing mail", "~Edit outgoing mail", nullptr}});
  titles.append(title("~Write article", kHotLetterKey, write));

  Collection optionsMenu;
  addBindings(optionsMenu, options,
              {{"Options/Wordwrap", "~Wordwrap ...", nullptr},
               {"Options/Re-read alias file", "~Re-read alias file", nullptr}});
  // Kept in SwapOut and written back; nothing is swapped on this system.
  optionsMenu.append(
      new CheckEntry("~Swap out (no effect)", swapOutCheck, 0, new FunctionCommand(toggleSwapOut)));
  titles.append(title("~Options", kHotLetterKey, optionsMenu));

  Collection exit;
  // The lookup uses the key and the menu gets the text: "Exit/Shell to DOS" must stay as in the
  // command table although the entry reads "~Shell ...".
  addBindings(exit, options,
              {{"Exit/Exit program", "~Exit program", nullptr},
               {nullptr, "~Continue program", continueProgram},
               {"Exit/Shell to DOS", "~Shell ...", nullptr},
               {"Exit/eXit nosave", "e~Xit without saving index", nullptr},
               {"Exit/Quick exit", "~Quick exit without deleting mail", nullptr},
               {nullptr, "~Memory dump", memoryDump}});
  titles.append(title("~Exit", kHotLetterKey, exit));

  Collection help;
  addBindings(help, options,
              {{nullptr, "Help for help", helpTopic},
               {nullptr, "Keys help", helpTopic},
               {nullptr, "Help index", helpTopic},
               {nullptr, "About tavik", helpAbout}});
  // The label has no ~ letter, and the key is 0 where the other seven titles pass kHotLetterKey.
  titles.append(title("Help", 0, help));

  return new MenuBar(kKeyF10, titles);
}

}  // namespace tavik
