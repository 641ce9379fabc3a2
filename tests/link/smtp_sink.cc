/*
 * Runs a local SMTP server as a child process and reads back the mail it stored. The constructor
 * picks a port, writes an msmtp configuration pointing to it and starts the server. The command
 * from sendmail() then delivers there, and mails() collects the results from the mail directory.
 * Callers check running() first, since a failed start throws nothing.
 */
#include "tests/link/smtp_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/inn_server.h"

namespace tavik::testing {

const char* const kPython = "/usr/bin/python3";  // the one that has aiosmtpd

std::string SmtpSink::unavailableReason() {
  // Tries the import itself, with the same interpreter that later runs the sink.
  if (std::system("/usr/bin/python3 -c 'import aiosmtpd' >/dev/null 2>&1") != 0) {
    return "aiosmtpd (package python3-aiosmtpd) is not installed; scripts/install-deps installs it";
  }
  if (access("/usr/bin/msmtp", X_OK) != 0) {
    return "msmtp is not installed; scripts/install-deps installs it";
  }
  return "";
}

SmtpSink::SmtpSink() {
  makeDir(dir_.file("mail"));
  port_ = freePort();
  // The header options are off so that msmtp does not alter the message under test.
  writeFile(dir_.file("msmtprc"),
            "account default\nhost 127.0.0.1\nport " + std::to_string(port_) +
                "\nauth off\ntls off\nset_msgid_header off\nset_from_header off\n"
                "set_date_header off\nremove_bcc_headers off\nundisclosed_recipients off\n");
  chmod(dir_.file("msmtprc").c_str(), 0600);
  pid_ = startPeer({kPython, std::string(TAVIK_SOURCE_DIR) + "/tests/data/link/smtp_sink.py",
                    std::to_string(port_), dir_.file("mail")},
                   dir_.file("sink.log"));
  if (!waitForPort(port_, 10000)) {
    stopPeer(pid_);
    // Makes running() report the failed start.
    pid_ = -1;
  }
}

SmtpSink::~SmtpSink() { stopPeer(pid_); }

std::string SmtpSink::sendmail() const {
  return "/usr/bin/msmtp -C " + dir_.file("msmtprc") + " -oi";
}

std::vector<SmtpSink::Mail> SmtpSink::mails() const {
  std::vector<Mail> mails;
  // Files are numbered from 1 without gaps, so the first missing ".eml" ends the list.
  for (int n = 1; fileExists(dir_.file("mail/" + std::to_string(n) + ".eml")); ++n) {
    Mail mail;
    std::istringstream envelope(readFile(dir_.file("mail/" + std::to_string(n) + ".env")));
    // The envelope's first line is the sender, and each further line is one recipient.
    std::getline(envelope, mail.sender);
    for (std::string line; std::getline(envelope, line);) mail.recipients.push_back(line);
    mail.data = readFile(dir_.file("mail/" + std::to_string(n) + ".eml"));
    mails.push_back(mail);
  }
  return mails;
}

}  // namespace tavik::testing
