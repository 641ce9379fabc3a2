/*
 * Turns a connected TCP socket into an encrypted ByteStream using OpenSSL as the client. startTls
 * sets the trusted CAs and the expected host before the handshake, because the certificate is
 * judged during it. On success both OpenSSL objects pass to a TlsStream, which frees them; on
 * failure startTls frees them itself, fills in *error and returns null. The descriptor still
 * belongs to the TcpSocket.
 */
#include "link/tls_stream.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace tavik {
namespace {

// Reports the oldest error in OpenSSL's per-thread queue and empties the rest, so that a later
// failure is not described by leftovers of this one.
std::string tlsErrorText() {
  unsigned long code = ERR_get_error();
  if (code == 0) return "TLS error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return text;
}

bool isIpAddress(const std::string& host) {
  // Sixteen bytes hold an IPv6 address, the larger of the two results; only the return value is
  // used.
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

class TlsStream : public ByteStream {
 public:
  TlsStream(SSL_CTX* context, SSL* ssl) : context_(context), ssl_(ssl) {}
  ~TlsStream() override {
    // Sends the closing alert, so it has to come before the session is freed.
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
    SSL_CTX_free(context_);
  }

  long read(void* data, std::size_t size) override {
    std::size_t got = 0;
    if (SSL_read_ex(ssl_, data, size, &got) == 1) return static_cast<long>(got);
    // The 0 is the failure result of SSL_read_ex, which SSL_get_error needs to classify it.
    // ZERO_RETURN means the peer sent its TLS close: that alone is reported as a clean end.
    int reason = SSL_get_error(ssl_, 0);
    if (reason == SSL_ERROR_ZERO_RETURN) return 0;
    error_ = reason == SSL_ERROR_SYSCALL || reason == SSL_ERROR_WANT_READ
                 ? "connection broken or timed out"
                 : tlsErrorText();
    // A peer that just closes the socket without a TLS close is a broken
    // connection, not a clean end.
    return -1;
  }

  bool writeAll(const void* data, std::size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    // Advances by what was accepted until nothing is left. An empty buffer succeeds without
    // calling OpenSSL.
    while (size > 0) {
      std::size_t done = 0;
      if (SSL_write_ex(ssl_, bytes, size, &done) != 1) {
        error_ = tlsErrorText();
        return false;
      }
      bytes += done;
      size -= done;
    }
    return true;
  }

  std::string errorText() const override { return error_; }

 private:
  SSL_CTX* context_;
  SSL* ssl_;
  std::string error_;
};

}  // namespace

std::unique_ptr<ByteStream> startTls(TcpSocket& socket, const std::string& host,
                                     const std::string& caFile, std::string* error) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) {
    *error = tlsErrorText();
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // With peer verification on, an unacceptable certificate makes SSL_connect fail; the null
  // callback leaves the library's verdict as it is.
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  int loaded = caFile.empty() ? SSL_CTX_set_default_verify_paths(context)
                              : SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr);
  if (loaded != 1) {
    *error = "cannot load CA certificates " + (caFile.empty() ? std::string() : caFile + ": ") +
             tlsErrorText();
    SSL_CTX_free(context);
    return nullptr;
  }
  SSL* ssl = SSL_new(context);
  if (ssl == nullptr) {
    *error = tlsErrorText();
    SSL_CTX_free(context);
    return nullptr;
  }
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  // An IP address is compared with the certificate's address entries and is not sent as a server
  // name, which TLS allows for DNS names only. A DNS name is used twice: sent so the server can
  // pick its certificate, then required in that certificate.
  bool named = isIpAddress(host) ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
                                 : (SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
                                    SSL_set1_host(ssl, host.c_str()) == 1);
  if (!named || SSL_set_fd(ssl, socket.descriptor()) != 1) {
    *error = tlsErrorText();
    SSL_free(ssl);
    SSL_CTX_free(context);
    return nullptr;
  }
  if (SSL_connect(ssl) != 1) {
    // Must be read before SSL_free. It separates a refused certificate from any other handshake
    // failure.
    long verdict = SSL_get_verify_result(ssl);
    *error = verdict != X509_V_OK ? std::string("certificate not accepted: ") +
                                        X509_verify_cert_error_string(verdict)
                                  : "TLS handshake failed: " + tlsErrorText();
    SSL_free(ssl);
    SSL_CTX_free(context);
    return nullptr;
  }
  return std::make_unique<TlsStream>(context, ssl);
}

}  // namespace tavik
