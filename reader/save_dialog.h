#pragma once

#include <string>

namespace tavik {

// The two dialogs of the save commands, each a window that asks for one
// name and is not modal. "O.K." checks and stores the typed name, then runs
// the action, and closes the window only when the action answered
// non-zero (so after a failed open it stays for another try); "Esc=Cancel"
// closes it. The names typed last are kept and offered again.

// "Append article to file" / "Append thread to file" ("Save part to file"
// on the line of a MIME part): a file-name field
// "File name" of 64 characters; the action is saveArticleToFile or
// saveThreadToFile.
void saveItem(bool thread, bool part = false);
// "Save article to folder" / "Save thread to folder": a field "Folder name"
// of 8 characters, letters folded to lower case; the action is
// saveArticleToFolder or saveThreadToFolder.
void folderItem(bool thread);

// The names the dialogs edit.
const char* savedFileName();
const char* savedFolderName();

// The dialogs' actions: 1 on success, 0 when nothing could be written.
int saveArticleToFile(const std::string&);
int saveThreadToFile(const std::string&);
int saveArticleToFolder(const std::string&);
int saveThreadToFolder(const std::string&);

}  // namespace tavik
