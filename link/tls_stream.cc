/*
 * Runs a TLS client over an existing ByteStream and gives back another ByteStream that carries the
 * plain text. startTls builds the context and session, sets the name check, plugs in a BIO whose
 * callbacks call the transport, and completes the handshake before a stream exists. After that
 * TlsStream's read and writeAll go through the library, which calls back into transportRead and
 * transportWrite for the encrypted bytes. Failures come back as text, from the library's error
 * queue or from the transport.
 */
#include "link/tls_stream.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace tavik {
namespace {

// Takes the oldest queued error and drops the rest, since entries left in the queue could make a
// later SSL_get_error misjudge its call.
std::string tlsErrorText() {
  unsigned long code = ERR_get_error();
  if (code == 0) return "TLS error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  ERR_clear_error();
  return text;
}

bool isIpAddress(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// A BIO that reads and writes through a ByteStream. The library's own
// socket BIO would read the descriptor directly, where a peer sending one
// byte at a time could keep a single record, and so a single read, going
// for ever.
int transportWrite(BIO* bio, const char* data, std::size_t size, std::size_t* written) {
  // With no retry flag set, the library takes a 0 from here as final and not as a request to try
  // again.
  BIO_clear_retry_flags(bio);
  auto* transport = static_cast<ByteStream*>(BIO_get_data(bio));
  if (!transport->writeAll(data, size)) return 0;
  *written = size;
  return 1;
}

int transportRead(BIO* bio, char* data, std::size_t size, std::size_t* got) {
  BIO_clear_retry_flags(bio);
  auto* transport = static_cast<ByteStream*>(BIO_get_data(bio));
  long n = transport->read(data, size);
  // An end (0) and a failure (negative) look the same to the library; TlsStream knows a clean end
  // by the TLS close alone.
  if (n <= 0) return 0;
  *got = static_cast<std::size_t>(n);
  return 1;
}

// The handshake flushes what it wrote and fails unless that reports success; nothing is buffered
// here, so there is nothing to do.
long transportControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

BIO_METHOD* transportMethod() {
  // Built once, on the first call, and shared by every connection; a failed creation is kept as
  // null too.
  static BIO_METHOD* method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tavik stream");
    if (made != nullptr) {
      BIO_meth_set_write_ex(made, transportWrite);
      BIO_meth_set_read_ex(made, transportRead);
      BIO_meth_set_ctrl(made, transportControl);
    }
    return made;
  }();
  return method;
}

class TlsStream : public ByteStream {
 public:
  TlsStream(SSL_CTX* context, SSL* ssl, ByteStream& transport)
      : context_(context), ssl_(ssl), transport_(transport) {}
  ~TlsStream() override {
    // Sends the TLS close through transport_, so the transport must still exist here. SSL_free
    // then frees the BIO as well.
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
    SSL_CTX_free(context_);
  }

  long read(void* data, std::size_t size) override {
    std::size_t got = 0;
    if (SSL_read_ex(ssl_, data, size, &got) == 1) return static_cast<long>(got);
    int reason = SSL_get_error(ssl_, 0);
    if (reason == SSL_ERROR_ZERO_RETURN) return 0;
    error_ = reason == SSL_ERROR_SYSCALL || reason == SSL_ERROR_WANT_READ ? transportError()
                                                                          : tlsErrorText();
    // A peer that just closes the socket without a TLS close is a broken
    // connection, not a clean end.
    return -1;
  }

  bool writeAll(const void* data, std::size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
      std::size_t done = 0;
      if (SSL_write_ex(ssl_, bytes, size, &done) != 1) {
        int reason = SSL_get_error(ssl_, 0);
        error_ = reason == SSL_ERROR_SYSCALL ? transportError() : tlsErrorText();
        return false;
      }
      bytes += done;
      size -= done;
    }
    return true;
  }

  std::string errorText() const override { return error_; }

 private:
  std::string transportError() const {
    std::string why = transport_.errorText();
    return why.empty() ? "connection broken" : why;
  }

  SSL_CTX* context_;
  SSL* ssl_;
  ByteStream& transport_;
  std::string error_;
};

}  // namespace

std::unique_ptr<ByteStream> startTls(ByteStream& transport, const std::string& host,
                                     const std::string& caFile, std::string* error) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) {
    *error = tlsErrorText();
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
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
  // An IP address is matched against the certificate's IP entries and no server name is sent, as
  // that extension carries DNS names only.
  bool named = isIpAddress(host) ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
                                 : (SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
                                    SSL_set1_host(ssl, host.c_str()) == 1);
  BIO* bio = named && transportMethod() ? BIO_new(transportMethod()) : nullptr;
  if (bio == nullptr) {
    *error = tlsErrorText();
    SSL_free(ssl);
    SSL_CTX_free(context);
    return nullptr;
  }
  BIO_set_data(bio, &transport);
  // The library refuses to read or write through a BIO that is not marked initialised.
  BIO_set_init(bio, 1);
  SSL_set_bio(ssl, bio, bio);  // the SSL owns it from here
  if (SSL_connect(ssl) != 1) {
    // The verify result stays X509_V_OK when the handshake failed for another reason, and that
    // picks the message.
    long verdict = SSL_get_verify_result(ssl);
    *error = verdict != X509_V_OK ? std::string("certificate not accepted: ") +
                                        X509_verify_cert_error_string(verdict)
                                  : "TLS handshake failed: " + tlsErrorText();
    SSL_free(ssl);
    SSL_CTX_free(context);
    return nullptr;
  }
  return std::make_unique<TlsStream>(context, ssl, transport);
}

}  // namespace tavik
