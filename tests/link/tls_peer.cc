/*
 * Makes a short-lived CA and server certificate with openssl, and runs stunnel with them in front
 * of a plain-text server. Stunnel reads the files from the directory of TestCertificates, which
 * therefore has to exist while stunnel starts. If openssl or stunnel fails, only made() or
 * running() tells, so callers check them first.
 */
#include "tests/link/tls_peer.h"

#include <unistd.h>

#include <cstdlib>

#include "tests/support/inn_server.h"

namespace tavik::testing {
namespace {

std::string stunnelProgram() {
  for (const char* path : {"/usr/bin/stunnel4", "/usr/bin/stunnel"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

}  // namespace

TestCertificates::TestCertificates() {
  std::string d = dir_.path();
  writeFile(d + "ext.cnf", "subjectAltName = DNS:localhost\n");
  std::string commands =
      "cd " + d + " && "
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=tavik-test-ca "
      "-keyout ca.key -out ca.pem && "
      "openssl req -newkey rsa:2048 -nodes -subj /CN=localhost -keyout server.key "
      "-out server.csr && "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 "
      "-extfile ext.cnf -out server.pem";
  // The parentheses let the redirection catch the output of all the commands; the && chain makes
  // the status that of the first failure.
  made_ = std::system(("(" + commands + ") >" + d + "openssl.log 2>&1").c_str()) == 0;
}

std::string Stunnel::unavailableReason() {
  if (stunnelProgram().empty()) {
    return "stunnel (package stunnel4) is not installed; scripts/install-deps installs it";
  }
  return "";
}

Stunnel::Stunnel(const TestCertificates& certificates, int target) {
  port_ = freePort();
  // In the foreground stunnel stays the process whose id startPeer returned, so stopPeer can end
  // it.
  writeFile(dir_.file("stunnel.conf"),
            "foreground = yes\npid =\n[nntps]\naccept = 127.0.0.1:" + std::to_string(port_) +
                "\nconnect = 127.0.0.1:" + std::to_string(target) +
                "\ncert = " + certificates.certFile() + "\nkey = " + certificates.keyFile() +
                "\n");
  pid_ = startPeer({stunnelProgram(), dir_.file("stunnel.conf")}, dir_.file("stunnel.log"));
  if (!waitForPort(port_, 10000)) {
    stopPeer(pid_);
    pid_ = -1;
  }
}

Stunnel::~Stunnel() { stopPeer(pid_); }

}  // namespace tavik::testing
