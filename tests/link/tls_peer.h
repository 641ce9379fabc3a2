#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace tavik::testing {

// A test CA and a server certificate it signed, for the name localhost
// only, made with openssl.
class TestCertificates {
 public:
  TestCertificates();
  bool made() const { return made_; }
  std::string caFile() const { return dir_.file("ca.pem"); }
  std::string certFile() const { return dir_.file("server.pem"); }
  std::string keyFile() const { return dir_.file("server.key"); }

 private:
  TempDir dir_;
  bool made_ = false;
};

// stunnel on 127.0.0.1 and a free port, speaking TLS to clients and plain
// text to 127.0.0.1:target.
class Stunnel {
 public:
  static std::string unavailableReason();
  Stunnel(const TestCertificates& certificates, int target);
  ~Stunnel();
  bool running() const { return pid_ > 0; }
  int port() const { return port_; }

 private:
  TempDir dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace tavik::testing
