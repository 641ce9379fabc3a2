/*
 * Runs a private Dovecot on loopback ports for tests, with its settings, users and mail in one
 * directory under /tmp. The constructor writes everything, hands the tree to the account the
 * server runs as and then starts it; a failure is left in error_ instead of being thrown.
 * Delivering and inspecting mail work on the Maildir files directly, not through the server. The
 * process is stopped before its directory is removed.
 */
#include "tests/support/dovecot_server.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/inn_server.h"
#include "tests/support/temp_dir.h"

namespace tavik::testing {
namespace {

constexpr const char* kDovecot = "/usr/sbin/dovecot";

// Changes the path itself first, since the iterator yields just what lies below it. Failures are
// ignored: without root the files already belong to the user running the test.
void chownTree(const std::string& path, uid_t uid, gid_t gid) {
  [[maybe_unused]] int ignored = chown(path.c_str(), uid, gid);
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
    ignored = chown(entry.path().c_str(), uid, gid);
  }
}

// Returns names with their directory, such as new/ or cur/, ready to append to the maildir. A
// mailbox that does not exist yet gives an empty list, because the error code keeps the iterator
// from throwing on opening.
std::vector<std::string> messageFiles(const std::string& maildir) {
  std::vector<std::string> names;
  for (const char* sub : {"new/", "cur/"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(maildir + sub, error)) {
      names.push_back(std::string(sub) + entry.path().filename().string());
    }
  }
  // Names begin with the delivery's time and serial: their order, whatever
  // directory the server has moved them to.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Both prefixes are four characters long, so this compares the bare file names.
    return a.substr(4) < b.substr(4);
  });
  return names;
}

}  // namespace

// An empty string means that the server can be run here.
std::string DovecotServer::unavailableReason() {
  if (access(kDovecot, X_OK) != 0 || access("/usr/lib/dovecot/imap", X_OK) != 0 ||
      access("/usr/lib/dovecot/pop3", X_OK) != 0) {
    return "Dovecot (dovecot-imapd, dovecot-pop3d) is not installed; scripts/install-deps installs it";
  }
  if (geteuid() == 0 && getpwnam("mail") == nullptr) return "there is no user mail for Dovecot";
  return "";
}

DovecotServer::DovecotServer(const DovecotOptions& options) {
  error_ = unavailableReason();
  if (!error_.empty()) return;
  // Dovecot gives no mail to root: as root, the account mail holds it.
  std::string account;
  if (geteuid() == 0) {
    // Cannot be null here: unavailableReason() has already refused to run as root without this
    // account.
    struct passwd* mail = getpwnam("mail");
    uid_ = mail->pw_uid;
    gid_ = mail->pw_gid;
    account = "mail";
  } else {
    uid_ = geteuid();
    gid_ = getegid();
    struct passwd* self = getpwuid(uid_);
    account = self ? self->pw_name : "nobody";
  }
  char pattern[] = "/tmp/tavik-dovecot-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error_ = "mkdtemp failed";
    return;
  }
  dir_ = std::string(pattern) + "/";
  // mkdtemp makes the directory with mode 0700, which would keep other accounts out.
  chmod(dir_.c_str(), 0755);
  for (const char* sub : {"run", "state", "mail"}) makeDir(dir_ + sub);
  imapPort_ = freePort();
  imapsPort_ = freePort();
  pop3Port_ = freePort();
  pop3sPort_ = freePort();
  std::string passwd;
  for (const auto& [name, password] : options.users) passwd += name + ":{PLAIN}" + password + "\n";
  writeFile(dir_ + "passwd", passwd);
  // Together with the process id this gives each server its own instance name, even when one test
  // program runs several.
  static std::atomic<int> instances{0};
  // The settings let one ordinary account run everything: no chroot, which needs root, the same
  // user for all roles, and the lowest valid uid set to that account's. The home mail/%u with
  // ~/Maildir must stay in step with the path maildir() builds. The POP3 ids are made of UID and
  // UIDVALIDITY, so resetUidValidity() affects them too.
  std::string conf =
      "base_dir = " + dir_ + "run\n"
      "state_dir = " + dir_ + "state\n"
      "log_path = " + dir_ + "dovecot.log\n"
      "instance_name = tavik-" + std::to_string(getpid()) + "-" + std::to_string(instances++) + "\n"
      "listen = 127.0.0.1\n"
      "protocols = imap pop3\n"
      "passdb {\n  driver = passwd-file\n  args = " + dir_ + "passwd\n}\n"
      "userdb {\n  driver = static\n  args = uid=" + std::to_string(uid_) + " gid=" + std::to_string(gid_) +
      " home=" + dir_ + "mail/%u\n}\n"
      "mail_location = maildir:~/Maildir\n"
      "first_valid_uid = " + std::to_string(uid_) + "\n"
      "first_valid_gid = " + std::to_string(gid_) + "\n"
      "default_internal_user = " + account + "\n"
      "default_internal_group = " + account + "\n"
      "default_login_user = " + account + "\n"
      "auth_username_format = %u\n"
      "auth_failure_delay = 0\n"
      "auth_verbose = yes\n"
      "disable_plaintext_auth = no\n"
      "pop3_uidl_format = %08Xu%08Xv\n"
      "service anvil {\n  chroot =\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n"
      "service imap-login {\n  chroot =\n  inet_listener imap {\n    port = " + std::to_string(imapPort_) +
      "\n  }\n  inet_listener imaps {\n    port = " + std::to_string(imapsPort_) +
      "\n    ssl = yes\n  }\n}\n"
      "service pop3-login {\n  chroot =\n  inet_listener pop3 {\n    port = " + std::to_string(pop3Port_) +
      "\n  }\n  inet_listener pop3s {\n    port = " + std::to_string(pop3sPort_) +
      "\n    ssl = yes\n  }\n}\n";
  // Replaces the advertised list with one that lacks UIDPLUS, so a client sees a server without
  // it.
  if (options.withoutUidPlus) {
    conf += "imap_capability = IMAP4rev1 LITERAL+ SASL-IR LOGIN-REFERRALS ID ENABLE IDLE AUTH=PLAIN\n";
  }
  if (!options.certFile.empty()) {
    // The copies lie in the server's own directory, so the change of owner below lets its account
    // read them, the key included. The < in the settings makes Dovecot read the value from the
    // file.
    writeFile(dir_ + "cert.pem", readFile(options.certFile));
    writeFile(dir_ + "key.pem", readFile(options.keyFile));
    chmod((dir_ + "key.pem").c_str(), 0600);
    conf += "ssl = yes\nssl_cert = <" + dir_ + "cert.pem\nssl_key = <" + dir_ + "key.pem\n";
  } else {
    conf += "ssl = no\n";
  }
  writeFile(dir_ + "dovecot.conf", conf);
  // Has to follow the last file written and come before the start.
  chownTree(dir_, uid_, gid_);
  // With -F the master stays in the foreground, so pid_ remains the process to stop.
  pid_ = startPeer({kDovecot, "-F", "-c", dir_ + "dovecot.conf"}, dir_ + "master.out");
  if (pid_ <= 0 || !waitForPort(imapPort_, 10000) || !waitForPort(pop3Port_, 10000)) {
    // The message is put together before stop(); the directory stays until the destructor.
    error_ = "dovecot did not start: " + readFile(dir_ + "master.out") + log();
    stop();
  }
}

void DovecotServer::stop() {
  if (pid_ > 0) stopPeer(pid_, 5000);
  // Makes a second call do nothing, as when the destructor follows a failed start.
  pid_ = -1;
}

DovecotServer::~DovecotServer() {
  stop();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

std::string DovecotServer::maildir(const std::string& user) const { return dir_ + "mail/" + user + "/Maildir/"; }

// Delivers the Maildir way: the message is written in tmp, given to the server's account and then
// renamed into new, so the server cannot pick up half a message or one it may not read.
void DovecotServer::deliver(const std::string& user, const std::string& message) {
  std::string box = maildir(user);
  if (!fileExists(box + "cur")) {
    std::error_code error;
    for (const char* sub : {"tmp", "new", "cur"}) std::filesystem::create_directories(box + sub, error);
    // Starts at the user's home, not at Maildir, because both were just created by the test's
    // account.
    chownTree(dir_ + "mail/" + user, uid_, gid_);
  }
  auto now = std::chrono::system_clock::now().time_since_epoch();
  long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
  char name[128];
  // The padded serial keeps names unique and in order for deliveries within the same second, which
  // messageFiles() sorts by.
  std::snprintf(name, sizeof name, "%ld.M%06dP%dQ%06d.test", seconds, 0, static_cast<int>(getpid()), ++serial_);
  writeFile(box + "tmp/" + name, message);
  [[maybe_unused]] int ignored = chown((box + "tmp/" + name).c_str(), uid_, gid_);
  std::filesystem::rename(box + "tmp/" + name, box + "new/" + name);
}

std::vector<std::string> DovecotServer::messages(const std::string& user) const {
  std::vector<std::string> out;
  for (const std::string& name : messageFiles(maildir(user))) out.push_back(readFile(maildir(user) + name));
  return out;
}

int DovecotServer::countFlagged(const std::string& user, char flag) const {
  int count = 0;
  for (const std::string& name : messageFiles(maildir(user))) {
    // Flags follow :2, in a Maildir name: for a file ending in :2,FS both F and S are found. A
    // name without that part has no flags and is not counted.
    std::size_t info = name.find(":2,");
    if (info != std::string::npos && name.find(flag, info + 3) != std::string::npos) ++count;
  }
  return count;
}

// Removes Dovecot's own files at the top of the mailbox, among them the UID list, and leaves the
// messages in new and cur. The server then has to number them afresh.
void DovecotServer::resetUidValidity(const std::string& user) {
  std::string box = maildir(user);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(box, error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("dovecot", 0) == 0) std::filesystem::remove_all(entry.path(), error);
  }
}

std::string DovecotServer::log() const { return fileExists(dir_ + "dovecot.log") ? readFile(dir_ + "dovecot.log") : ""; }

}  // namespace tavik::testing
