/*
 * Prepares the inputs of mail fetch tests and brings mail text into a form they can compare.
 * mailIni and writeNetrc produce the settings and a credentials file, and testMessage makes a
 * numbered message. asStored gives the LF form a message should have in the mailbox, and
 * mboxMessages takes a mailbox apart into entries of that form.
 */
#include "tests/link/mail_site.h"

#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace tavik::testing {

std::string mailIni(const MailSettings& s) {
  std::string ini = "MailServer = " + s.server + "\r\nMailPort = " + std::to_string(s.port) +
                    "\r\nMailProtocol = " + s.protocol + "\r\nMailTls = " + s.tls + "\r\nMailKeep = " + s.keep +
                    "\r\nMailAuthFile = " + s.authFile + "\r\n";
  if (!s.caFile.empty()) ini += "MailCaFile = " + s.caFile + "\r\n";
  if (!s.mailbox.empty()) ini += "Mailbox = " + s.mailbox + "\r\n";
  if (!s.folder.empty()) ini += "MailFolder = " + s.folder + "\r\n";
  return ini;
}

std::string writeNetrc(const std::string& path, const std::string& machine, const std::string& login,
                       const std::string& password, unsigned mode) {
  writeFile(path, "machine " + machine + " login " + login + " password " + password + "\n");
  // chmod sets the mode exactly, whatever the umask, so a caller can also ask for a looser one
  // than 0600.
  chmod(path.c_str(), mode);
  return path;
}

std::vector<std::string> mboxMessages(const std::string& mbox) {
  std::vector<std::string> messages;
  std::string* current = nullptr;
  std::size_t pos = 0;
  while (pos < mbox.size()) {
    std::size_t end = mbox.find('\n', pos);
    std::string line = mbox.substr(pos, end == std::string::npos ? std::string::npos : end - pos + 1);
    pos = end == std::string::npos ? mbox.size() : end + 1;
    if (line.rfind("From ", 0) == 0) {
      // The last LF goes only if it is an empty line of its own: "a\n\n" becomes "a\n", while
      // "a\n" stays whole.
      if (current && current->size() >= 1 && current->back() == '\n' &&
          (current->size() == 1 || (*current)[current->size() - 2] == '\n')) {
        current->pop_back();
      }
      messages.emplace_back();
      // emplace_back may move the messages in memory, so the pointer is taken anew for each one.
      current = &messages.back();
      continue;
    }
    // Text before the first "From " line belongs to no message.
    if (!current) continue;
    std::size_t quotes = line.find_first_not_of('>');
    // ">>From x" becomes ">From x", but "> From x" stays, as "From " must follow the last ">"
    // directly.
    if (quotes != std::string::npos && quotes > 0 && line.compare(quotes, 5, "From ") == 0) line.erase(0, 1);
    *current += line;
  }
  if (current && current->size() >= 2 && current->compare(current->size() - 2, 2, "\n\n") == 0) {
    current->pop_back();
  }
  return messages;
}

std::string asStored(const std::string& message) {
  std::string out;
  for (std::size_t i = 0; i < message.size(); ++i) {
    // Only a CR right before an LF is dropped; a lone CR is kept.
    if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') continue;
    out += message[i];
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  return out;
}

std::string testMessage(int number, const std::string& body) {
  std::string n = std::to_string(number);
  return "Return-Path: <sender" + n + "@example.org>\nFrom: Sender <sender" + n +
         "@example.org>\nTo: alice@example.net\nSubject: message " + n + "\nMessage-ID: <m" + n +
         "@example.org>\n\n" + (body.empty() ? "Body of message " + n + ".\n" : body);
}

}  // namespace tavik::testing
