/*
 * Runs a throw-away INN for tests and supplies the socket, port and child-process helpers used to
 * start and reach it. The constructor writes a configuration and spool under one directory, hands
 * it to user news, indexes the history and then starts innd; a failure on the way leaves its
 * reason in error_. feed() sends articles in over innd's local socket, and articles() reads them
 * back from the spool files. Stopping asks innd itself before any signal is sent.
 */
#include "tests/support/inn_server.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/support/run_program.h"

namespace tavik::testing {
namespace {

const char* const kInnBin = "/usr/lib/news/bin/";

// Within single quotes only the quote itself is special to the shell, so each one closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Sets the mode only, whatever the umask; the owner changes later, when the constructor runs chown
// over the whole directory.
void writeOwned(const std::string& path, const std::string& text, mode_t mode = 0644) {
  writeFile(path, text);
  chmod(path.c_str(), mode);
}

// One CR LF line from fd, byte by byte (the replies are short).
bool readLine(int fd, std::string* line) {
  line->clear();
  char c;
  // Taking single bytes leaves what follows the LF in the socket, so no buffer has to live between
  // calls.
  while (recv(fd, &c, 1, 0) == 1) {
    if (c == '\n') {
      if (!line->empty() && line->back() == '\r') line->pop_back();
      return true;
    }
    *line += c;
  }
  // The peer closed or failed; *line keeps the part that came, which feed() puts into its error
  // text.
  return false;
}

// "a\n.b\n" becomes "a\r\n..b\r\n.\r\n". The article must end in LF, or the closing dot would join
// its last line.
std::string transferForm(const std::string& article) {
  std::string out;
  bool lineStart = true;
  for (char c : article) {
    if (lineStart && c == '.') out += '.';
    if (c == '\n') {
      out += "\r\n";
      lineStart = true;
    } else {
      out += c;
      lineStart = false;
    }
  }
  return out + ".\r\n";
}

}  // namespace

bool sendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a vanished peer an
    // error return instead of a SIGPIPE that ends the test process.
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

sockaddr_in loopbackAddress(int port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

int listenOnLoopback(int* port) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopbackAddress(0);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 4) != 0) {
    if (listener >= 0) close(listener);
    return -1;
  }
  socklen_t length = sizeof address;
  // The bind was to port 0, so the number the system chose has to be read back.
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return listener;
}

int acceptWithin(int listener, int timeoutMs) {
  struct pollfd wait = {listener, POLLIN, 0};
  // Polling first bounds the wait, since accept on this blocking listener could wait forever.
  if (poll(&wait, 1, timeoutMs) <= 0 || !(wait.revents & POLLIN)) return -1;
  return accept(listener, nullptr, nullptr);
}

namespace {

// The first port the system hands out for outgoing connections, so that a
// chosen port is never taken by one of them meanwhile.
int ephemeralLow() {
  int low = 32768;
  if (FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
    if (std::fscanf(range, "%d", &low) != 1) low = 32768;
    std::fclose(range);
  }
  return low;
}

bool bindable(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = loopbackAddress(port);
  // Without SO_REUSEADDR, a port with connections still in TIME_WAIT counts as taken too. The port
  // is free again after close; the lock in freePort() is what reserves it.
  bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

int freePort() {
  // Tests run side by side in many processes: a port is held by a lock file
  // until this process ends, so no two of them start peers on one port.
  static const std::string locks = [] {
    std::string dir = std::filesystem::temp_directory_path().string() + "/tavik-test-ports/";
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    // Set apart from creation because the umask would narrow it. The sticky bit lets every user
    // add lock files but not remove those of others.
    chmod(dir.c_str(), 01777);
    return dir;
  }();
  // With an ephemeral range from 32768, low is 20768 and the ports tried are 20768 to 31767, all
  // below that range.
  int low = std::min(ephemeralLow(), 61000) - 12000;
  if (low < 1024) low = 1024;
  // PID and clock together give processes started at the same moment different sequences of ports.
  unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u ^
                  static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 2000; ++attempt) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, so the lowest eight are dropped.
    int port = low + static_cast<int>((seed >> 8) % 11000);
    // O_CLOEXEC keeps the lock out of programs started later; one that outlived this process would
    // otherwise go on holding the port.
    int fd = open((locks + std::to_string(port)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    // The lock comes before the bind test, so two processes cannot both find the port free and
    // take it. Each open has its own flock, so a second call in this process skips the port as
    // well.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && bindable(port)) return port;  // fd stays open
    close(fd);
  }
  return 0;
}

bool waitForPort(int port, int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    // Each try needs a new socket, as one whose connect failed cannot be reliably used again. The
    // peer sees the successful probe as a client that leaves at once.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopbackAddress(port);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A PID only means that the fork worked: a failed change of user or exec shows up as exit code 126
// or 127 in the child, so callers check with waitForPort().
pid_t startPeer(const std::vector<std::string>& argv, const std::string& logPath,
                const std::vector<std::pair<std::string, std::string>>& environment,
                bool asNews) {
  std::fflush(nullptr);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // Opened before the change of user, so the log needs to be writable only for the caller.
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(log, 1);
    dup2(log, 2);
    // Keeps the test's own sockets and files from staying open in the peer.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    if (asNews) {
      struct passwd* news = getpwnam("news");
      if (news == nullptr) _exit(126);
      // Groups go first: after setuid the process no longer has the right to change them.
      if (setgroups(0, nullptr) != 0 || setgid(news->pw_gid) != 0 || setuid(news->pw_uid) != 0) {
        _exit(126);
      }
    }
    // After the change of user, which would clear it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that ends after prctl; one that ended earlier shows
    // here as a different parent PID.
    if (getppid() != parent) _exit(0);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void stopPeer(pid_t pid, int graceMilliseconds) {
  // kill with 0 or -1 would signal the whole process group or every process it may reach.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMilliseconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

std::string InnServer::unavailableReason() {
  if (access((std::string(kInnBin) + "innd").c_str(), X_OK) != 0) {
    return "INN (package inn2) is not installed; scripts/install-deps installs it";
  }
  if (getpwnam("news") == nullptr) return "there is no user news for INN";
  // Root is needed for the chown of the files and for startPeer() to become news.
  if (geteuid() != 0) return "INN runs only as news, so its tests must run as root";
  return "";
}

InnServer::InnServer(const InnOptions& options) {
  if (!unavailableReason().empty()) {
    error_ = unavailableReason();
    return;
  }
  // Not a TempDir: INN, as news, must be able to reach it.
  char pattern[] = "/tmp/tavik-inn-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error_ = "mkdtemp failed";
    return;
  }
  // Set only once the directory exists, so an empty dir_ tells the destructor that there is
  // nothing to remove.
  dir_ = std::string(pattern) + "/";
  chmod(dir_.c_str(), 0755);
  for (const char* sub : {"etc", "db", "run", "log", "tmp", "http", "filter", "spool",
                          "spool/articles", "spool/overview", "spool/incoming",
                          "spool/outgoing", "spool/archive"}) {
    makeDir(dir_ + sub);
  }
  port_ = freePort();
  // artcutoff 0 turns off the age limit, so articles with old dates are accepted; nnrpdloadlimit 0
  // stops readers being refused on a busy machine.
  std::string conf =
      "domain: example.net\n"
      "pathhost: test.example.net\n"
      "mta: \"/bin/true %s\"\n"
      "organization: \"test\"\n"
      "ovmethod: tradindexed\n"
      "hismethod: hisv6\n"
      "enableoverview: true\n"
      "artcutoff: 0\n"
      "nnrpdloadlimit: 0\n"
      "bindaddress: 127.0.0.1\n"
      "port: " + std::to_string(port_) + "\n"
      "nnrpdpostport: " + std::to_string(port_) + "\n"
      "pathnews: /usr/lib/news\n"
      "pathbin: /usr/lib/news/bin\n";
  for (const char* key : {"etc", "db", "run", "log", "tmp", "http", "filter", "spool"}) {
    conf += std::string("path") + key + ": " + dir_ + key + "\n";
  }
  for (const char* key : {"articles", "overview", "incoming", "outgoing", "archive"}) {
    conf += std::string("path") + key + ": " + dir_ + "spool/" + key + "\n";
  }
  if (!options.certFile.empty()) {
    // Copies INN, as news, can read; the key only it.
    writeOwned(dir_ + "etc/cert.pem", readFile(options.certFile));
    writeOwned(dir_ + "etc/key.pem", readFile(options.keyFile), 0600);
    conf += "tlscertfile: " + dir_ + "etc/cert.pem\ntlskeyfile: " + dir_ + "etc/key.pem\n";
  }
  writeOwned(dir_ + "etc/inn.conf", conf);
  // tradspool keeps one file per article, named by its number, which articles() relies on.
  writeOwned(dir_ + "etc/storage.conf", "method tradspool {\n newsgroups: *\n class: 0\n}\n");
  writeOwned(dir_ + "etc/newsfeeds", "ME:!*/!local::\n");
  writeOwned(dir_ + "etc/incoming.conf", "", 0640);
  if (options.login.empty()) {
    writeOwned(dir_ + "etc/readers.conf",
               "auth \"all\" {\n hosts: \"*\"\n default: \"<all>\"\n}\n"
               "access \"all\" {\n users: \"*\"\n newsgroups: \"*\"\n access: RPA\n}\n");
  } else {
    // The hash comes with a line end, which must go before it is put into a name:hash line.
    std::string hash = commandOutput("openssl passwd -6 " + shellQuote(options.password));
    while (!hash.empty() && hash.back() == '\n') hash.pop_back();
    writeOwned(dir_ + "etc/passwd", options.login + ":" + hash + "\n", 0640);
    writeOwned(dir_ + "etc/readers.conf",
               "auth \"users\" {\n hosts: \"*\"\n auth: \"ckpasswd -f " + dir_ +
                   "etc/passwd\"\n}\n"
                   "access \"users\" {\n users: \"" + options.login +
                   "\"\n newsgroups: \"*\"\n access: RPA\n}\n");
  }
  // The numbers are the highest and then the lowest article; a low one above the high marks an
  // empty group. The flag y allows posting, n does not.
  std::string active = "control 0000000000 0000000001 n\ncontrol.cancel 0000000000 0000000001 n\n"
                       "junk 0000000000 0000000001 n\n";
  std::string newsgroups;
  for (const std::string& group : options.groups) {
    active += group + " 0000000000 0000000001 y\n";
    newsgroups += group + "\ttest group\n";
  }
  writeOwned(dir_ + "db/active", active);
  writeOwned(dir_ + "db/newsgroups", newsgroups);
  writeOwned(dir_ + "db/active.times", "");
  writeOwned(dir_ + "db/history", "");
  // Root created the files above, so the chown has to follow the last of them or innd could not
  // write there.
  if (std::system(("chown -R news:news " + shellQuote(dir_)).c_str()) != 0 ||
      run("makedbz -i -o -f " + dir_ + "db/history") != 0) {
    error_ = "cannot prepare INN's files in " + dir_;
    return;
  }
  // innd may be running without having opened its port, so it is stopped here too.
  if (!start()) stop();
}

bool InnServer::start() {
  // -f keeps innd in the foreground, so pid_ is the server itself and not a parent that has
  // already left.
  pid_ = startPeer({std::string(kInnBin) + "innd", "-f"}, dir_ + "log/innd.out",
                   {{"INNCONF", dir_ + "etc/inn.conf"}}, true);
  if (pid_ <= 0 || !waitForPort(port_, 10000)) {
    error_ = "innd did not start: " + readFile(dir_ + "log/innd.out");
    return false;
  }
  return true;
}

// command reaches the shell unquoted, arguments and all. The result is the raw status of system():
// exit code 1 comes back as 256.
int InnServer::run(const std::string& command) {
  std::string line = "INNCONF=" + shellQuote(dir_ + "etc/inn.conf") + " " + kInnBin + command +
                     " >>" + shellQuote(dir_ + "log/commands.out") + " 2>&1";
  return std::system(line.c_str());
}

void InnServer::stop() {
  if (pid_ > 0) {
    // innd ignores SIGTERM while it is idle; it leaves when told so.
    run("ctlinnd -t 5 shutdown done");
    stopPeer(pid_, 5000);
    // Makes a second stop() do nothing, as when the destructor follows a failed start.
    pid_ = -1;
  }
}

InnServer::~InnServer() {
  stop();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

bool InnServer::feed(const std::vector<std::string>& articles) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string path = dir_ + "run/nntpin";
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    error_ = "cannot connect to " + path;
    close(fd);
    return false;
  }
  std::string line;
  bool ok = readLine(fd, &line) && line.rfind("200", 0) == 0;
  for (const std::string& article : articles) {
    if (!ok) break;
    std::size_t at = article.find("Message-ID: ");
    // 12 is the length of "Message-ID: ". For "Message-ID: <a@b>" at offset 0 the LF is at 17,
    // which leaves the 5 characters "<a@b>". Each article must have the header in this spelling.
    std::string id = article.substr(at + 12, article.find('\n', at) - at - 12);
    // 335 asks for the article and 235 confirms it. Any other reply ends the loop; articles
    // accepted before it stay in the spool.
    ok = sendAll(fd, "IHAVE " + id + "\r\n") && readLine(fd, &line) && line.rfind("335", 0) == 0 &&
         sendAll(fd, transferForm(article)) && readLine(fd, &line) && line.rfind("235", 0) == 0;
    if (!ok) error_ = "IHAVE " + id + ": " + line;
  }
  sendAll(fd, "QUIT\r\n");
  close(fd);
  return ok;
}

std::vector<std::string> InnServer::articles(const std::string& group) {
  std::vector<std::string> texts;
  std::string dir = dir_ + "spool/articles/";
  // misc.test is looked up in spool/articles/misc/test.
  for (char c : group) dir += c == '.' ? '/' : c;
  std::vector<long> numbers;
  std::error_code ignored;
  // With the error code passed, a directory that does not exist gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    std::string name = entry.path().filename().string();
    // Skips other entries, such as the directory of a group below this one.
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
      numbers.push_back(std::stol(name));
    }
  }
  // Sorted as numbers, so 10 follows 9.
  std::sort(numbers.begin(), numbers.end());
  // The spool keeps the wire form: CR LF, dots doubled, the "." line.
  for (long number : numbers) {
    std::string wire = readFile(dir + "/" + std::to_string(number));
    std::string text;
    std::size_t at = 0;
    while (at < wire.size()) {
      std::size_t end = wire.find('\n', at);
      if (end == std::string::npos) end = wire.size();
      std::string line = wire.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      at = end + 1;
      // Tested before a dot is taken off, so a text line ".", stored as "..", does not end the
      // article.
      if (line == ".") break;
      text += (line.size() > 0 && line[0] == '.' ? line.substr(1) : line) + "\n";
    }
    texts.push_back(text);
  }
  return texts;
}

}  // namespace tavik::testing
