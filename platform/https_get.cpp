/*
 * Fetches one address over HTTP/1.1 and reports the outcome in a result record. HttpsGet parses
 * the address into a TUrl, then for each hop opens a TConnection, sends the request, reads the
 * head through a TReader and either follows a redirect or streams the body into a TBodySink. Once
 * the reader exists, all reading must go through it, since it may hold body bytes that arrived
 * with the headers. The socket is non-blocking, and waits on it watch the time limit and the abort
 * flag. Failures on the way are thrown, and HttpsGet turns them into the Error text.
 */
#include "platform/https_get.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace tidewell {

namespace {

using Clock = std::chrono::steady_clock;

struct TUrl {
  bool Tls = false;
  std::string Host;  // without brackets
  int Port = 0;
  std::string Path;  // from the first '/', at least "/"
  bool Explicit = false;

  // The Host header's text, also used by Text. A host with a colon gets its brackets back, and a
  // port is added only when it was given and differs from the scheme's: https with 8443 gives
  // host:8443, with 443 just the host.
  std::string HostHeader() const {
    std::string h;
    if (Host.find(':') != std::string::npos) {
      h.reserve(Host.size() + 2);
      h.push_back('[');
      h.append(Host);
      h.push_back(']');
    } else {
      h = Host;
    }
    if (Explicit && Port != (Tls ? 443 : 80)) {
      h.push_back(':');
      h.append(std::to_string(Port));
    }
    return h;
  }
  std::string Text() const { return std::string(Tls ? "https://" : "http://") + HostHeader() + Path; }
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool ParseUrl(const std::string& url, TUrl& out) {
  const std::string lower = Lower(url.substr(0, 8));
  size_t pos;
  if (lower.starts_with("https://")) {
    out.Tls = true;
    pos = 8;
  } else if (lower.starts_with("http://")) {
    out.Tls = false;
    pos = 7;
  } else {
    return false;
  }
  const size_t slash = url.find_first_of("/?#", pos);
  const std::string authority = url.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
  if (authority.empty() || authority.find('@') != std::string::npos) return false;
  std::string host = authority, port;
  if (authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string::npos) return false;
    host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return false;
      port = authority.substr(close + 2);
    }
  } else if (const size_t colon = authority.rfind(':'); colon != std::string::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  if (host.empty()) return false;
  out.Host = host;
  out.Port = out.Tls ? 443 : 80;
  out.Explicit = !port.empty();
  if (!port.empty()) {
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return false;
    out.Port = std::stoi(port);
    if (out.Port <= 0 || out.Port > 65535) return false;
  }
  out.Path = slash == std::string::npos ? "/" : url.substr(slash);
  if (const size_t hash = out.Path.find('#'); hash != std::string::npos) out.Path.erase(hash);
  if (out.Path.empty() || out.Path.front() != '/') out.Path = "/" + out.Path;
  return true;
}

// A Location value against the address that gave it: absolute, scheme-relative, absolute path or relative.
bool ResolveLocation(const TUrl& base, const std::string& location, TUrl& out) {
  const std::string lower = Lower(location.substr(0, 8));
  if (lower.starts_with("http://") || lower.starts_with("https://")) return ParseUrl(location, out);
  if (location.starts_with("//")) return ParseUrl((base.Tls ? "https:" : "http:") + location, out);
  out = base;
  if (location.starts_with("/")) {
    out.Path = location;
  } else {
    // The query is cut first, so that a slash inside it is not taken for a directory: from
    // /a/b?x=1/2, the location c gives /a/c.
    std::string dir = base.Path.substr(0, base.Path.find('?'));
    dir = dir.substr(0, dir.rfind('/') + 1);
    out.Path = dir + location;
  }
  return true;
}

// Gives the oldest queued OpenSSL error as text. The rest of the queue is cleared, because
// SSL_get_error consults it and a leftover entry could spoil the verdict on a later call.
std::string OpenSslError() {
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return "TLS error";
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

// One socket, with TLS on top once ssl_ is set. Open works on a finished object, so when it throws
// the destructor still frees whatever had been set up.
class TConnection {
 public:
  TConnection(const THttpsGetOptions& o) : opt_(o) {}
  ~TConnection() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    if (fd_ >= 0) close(fd_);
  }

  void Open(const TUrl& url) {
    Connect(url);
    if (url.Tls) StartTls(url);
  }

  // Sends everything or throws. The clock is set once at the start, so ReadTimeoutMs limits the
  // waiting for the whole request and not for each part of it.
  void WriteAll(const std::string& data) {
    size_t done = 0;
    Touch();
    while (done < data.size()) {
      if (ssl_) {
        size_t n = 0;
        // After a want-read or want-write, OpenSSL expects the write to be repeated with the same
        // data; done moves only on success, so the retry passes the same pointer and length.
        const int rc = SSL_write_ex(ssl_, data.data() + done, data.size() - done, &n);
        if (rc == 1) {
          done += n;
          continue;
        }
        WaitFor(SSL_get_error(ssl_, rc), "send");
      } else {
        const ssize_t n = send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
          done += static_cast<size_t>(n);
          continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
          Wait(POLLOUT, "send");
          continue;
        }
        throw std::runtime_error(std::string("send: ") + std::strerror(errno));
      }
    }
  }

  // Some bytes (at least one), or 0 at a clean end of the stream.
  size_t ReadSome(char* buf, size_t size) {
    // The clock starts anew with each call, so the limit applies to the wait for one piece, and a
    // long download may take more than ReadTimeoutMs in total.
    Touch();
    for (;;) {
      if (ssl_) {
        size_t n = 0;
        const int rc = SSL_read_ex(ssl_, buf, size, &n);
        if (rc == 1) return n;
        const int err = SSL_get_error(ssl_, rc);
        if (err == SSL_ERROR_ZERO_RETURN) return 0;
        if (err == SSL_ERROR_SYSCALL || err == SSL_ERROR_SSL) {
          // A peer that closes the connection without telling TLS first: an end of stream only where the
          // caller knows the body is complete (stated length, last chunk); elsewhere a truncation.
          const unsigned long pending = ERR_peek_error();
          if ((err == SSL_ERROR_SYSCALL && pending == 0) ||
              ERR_GET_REASON(pending) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
            ERR_clear_error();
            uncleanEof_ = true;
            return 0;
          }
          throw std::runtime_error("receive: " + OpenSslError());
        }
        WaitFor(err, "receive");
      } else {
        const ssize_t n = recv(fd_, buf, size, 0);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno == EAGAIN || errno == EINTR) {
          Wait(POLLIN, "receive");
          continue;
        }
        throw std::runtime_error(std::string("receive: ") + std::strerror(errno));
      }
    }
  }

  bool UncleanEof() const { return uncleanEof_; }

 private:
  void Touch() { lastActivity_ = Clock::now(); }

  void CheckAbort() const {
    if (opt_.Abort && opt_.Abort->load()) throw std::runtime_error("aborted");
  }

  // Waits for the socket in slices of at most 100 ms, so that an abort is seen promptly.
  void Wait(short events, const char* what, int timeoutMs = -1) {
    const int limit = timeoutMs >= 0 ? timeoutMs : opt_.ReadTimeoutMs;
    for (;;) {
      CheckAbort();
      // Time counts from the last Touch and not from entry, so repeated waits within one operation
      // share one limit.
      const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastActivity_).count();
      if (waited >= limit) throw std::runtime_error(std::string(what) + ": timed out");
      pollfd p{fd_, events, 0};
      // The last slice is cut to what is left: with a limit of 10000 and 9950 ms gone, poll gets
      // 50. An elapsed slice or a signal goes round again, back to the abort and time checks.
      const int rc = poll(&p, 1, static_cast<int>(std::min<long long>(100, limit - waited)));
      if (rc > 0) return;
      if (rc < 0 && errno != EINTR) throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
    }
  }

  // Turns OpenSSL's verdict into a wait on the socket. The direction comes from OpenSSL and not
  // from the operation, since a TLS read may need to write first, and the reverse; any other
  // verdict is thrown.
  void WaitFor(int sslError, const char* what) {
    if (sslError == SSL_ERROR_WANT_READ)
      Wait(POLLIN, what);
    else if (sslError == SSL_ERROR_WANT_WRITE)
      Wait(POLLOUT, what);
    else
      throw std::runtime_error(std::string(what) + ": " + OpenSslError());
  }

  // Tries the resolved addresses in order until one accepts. A refused address leaves its error in
  // last and the next one is tried, while a time-out or an abort ends the whole attempt.
  void Connect(const TUrl& url) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const std::string port = std::to_string(url.Port);
    const int rc = getaddrinfo(url.Host.c_str(), port.c_str(), &hints, &res);
    if (rc != 0) throw std::runtime_error(url.Host + ": " + gai_strerror(rc));
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> guard(res, freeaddrinfo);
    std::string last = "no address";
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
      CheckAbort();
      const int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
      if (fd < 0) continue;
      // A non-blocking connect normally reports EINPROGRESS. The socket turning writable only says
      // that the attempt is over; SO_ERROR below tells how it ended.
      if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0 || errno == EINPROGRESS) {
        fd_ = fd;
        Touch();
        try {
          Wait(POLLOUT, "connect", opt_.ConnectTimeoutMs);
        } catch (...) {
          close(fd);
          // Without this reset the destructor would close the same descriptor number a second
          // time.
          fd_ = -1;
          throw;
        }
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err == 0) {
          const int one = 1;
          setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          return;
        }
        last = std::strerror(err);
        close(fd);
        fd_ = -1;
      } else {
        last = std::strerror(errno);
        close(fd);
      }
    }
    throw std::runtime_error("connect " + url.Host + ": " + last);
  }

  // Runs the TLS handshake on the connected socket. The chain check, the expected host and the
  // server name must be set before SSL_connect, because the handshake uses them.
  void StartTls(const TUrl& url) {
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) throw std::runtime_error(OpenSslError());
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    // The system's trust store; SSL_CERT_FILE / SSL_CERT_DIR point elsewhere when set.
    if (SSL_CTX_set_default_verify_paths(ctx_) != 1) throw std::runtime_error(OpenSslError());
    ssl_ = SSL_new(ctx_);
    if (!ssl_) throw std::runtime_error(OpenSslError());
    SSL_set_fd(ssl_, fd_);
    in6_addr a6;
    in_addr a4;
    const bool isIp = inet_pton(AF_INET, url.Host.c_str(), &a4) == 1 || inet_pton(AF_INET6, url.Host.c_str(), &a6) == 1;
    if (isIp) {
      // An address is checked against the certificate's IP entries, and is not sent as a server name.
      X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
      if (X509_VERIFY_PARAM_set1_ip_asc(param, url.Host.c_str()) != 1) throw std::runtime_error(OpenSslError());
    } else {
      SSL_set_hostflags(ssl_, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      // Ties the certificate to this host; the chain check alone would accept a valid certificate
      // issued for another name.
      if (SSL_set1_host(ssl_, url.Host.c_str()) != 1) throw std::runtime_error(OpenSslError());
      SSL_set_tlsext_host_name(ssl_, url.Host.c_str());
    }
    Touch();
    for (;;) {
      const int rc = SSL_connect(ssl_);
      if (rc == 1) break;
      const int err = SSL_get_error(ssl_, rc);
      if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
        WaitFor(err, "TLS handshake");
        continue;
      }
      // Asked first, because a refused certificate has a reason of its own that says more than the
      // general handshake error.
      const long verify = SSL_get_verify_result(ssl_);
      if (verify != X509_V_OK)
        throw std::runtime_error(std::string("certificate: ") + X509_verify_cert_error_string(verify));
      throw std::runtime_error("TLS handshake: " + OpenSslError());
    }
  }

  const THttpsGetOptions& opt_;
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  Clock::time_point lastActivity_ = Clock::now();
  // Set when the peer ended the stream without TLS's close notice. ReadBody looks at it only when
  // nothing else shows where the body ends.
  bool uncleanEof_ = false;
};

// Reads the response piece by piece with what arrived past the headers kept in front.
class TReader {
 public:
  explicit TReader(TConnection& c) : conn_(c) {}

  // One line without CR LF; false at the end of the stream.
  bool Line(std::string& line, size_t limit = 16384) {
    line.clear();
    for (;;) {
      const size_t nl = buf_.find('\n', pos_);
      if (nl != std::string::npos) {
        line = buf_.substr(pos_, nl - pos_);
        pos_ = nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      if (buf_.size() - pos_ > limit) throw std::runtime_error("header line too long");
      if (!Fill()) return false;
    }
  }

  // Up to size bytes (at least one), 0 at the end of the stream.
  size_t Some(char* out, size_t size) {
    // Buffered bytes go out first and alone, so a call may return less than asked; once they are
    // used up, reads bypass the buffer.
    if (pos_ < buf_.size()) {
      const size_t n = std::min(size, buf_.size() - pos_);
      std::memcpy(out, buf_.data() + pos_, n);
      pos_ += n;
      return n;
    }
    return conn_.ReadSome(out, size);
  }

 private:
  bool Fill() {
    // Dropping the used part keeps the buffer from growing with each chunk line of a long body.
    if (pos_ > 0) {
      buf_.erase(0, pos_);
      pos_ = 0;
    }
    char tmp[16384];
    const size_t n = conn_.ReadSome(tmp, sizeof tmp);
    if (n == 0) return false;
    buf_.append(tmp, n);
    return true;
  }

  TConnection& conn_;
  std::string buf_;
  size_t pos_ = 0;
};

struct TResponseHead {
  int Status = 0;
  int64_t ContentLength = -1;
  bool Chunked = false;
  std::string Location;
  std::string ContentType;
};

// Reads up to the blank line after the headers, leaving the reader at the first body byte. A
// repeated Location, Content-Type or Content-Length replaces the earlier one.
TResponseHead ReadHead(TReader& r) {
  TResponseHead head;
  std::string line;
  // Interim 1xx responses are skipped.
  do {
    head = TResponseHead{};  // nothing of an interim response carries over
    if (!r.Line(line)) throw std::runtime_error("connection closed before a response");
    if (!line.starts_with("HTTP/1.") || line.size() < 12) throw std::runtime_error("not an HTTP response: " + line);
    // The number begins at offset 9: in "HTTP/1.1 200" the version and a space take nine
    // characters, and the length test above guarantees twelve.
    head.Status = std::atoi(line.c_str() + 9);
    size_t total = 0;
    for (;;) {
      if (!r.Line(line)) throw std::runtime_error("connection closed in the headers");
      if (line.empty()) break;
      total += line.size();
      if (total > 65536) throw std::runtime_error("headers too long");
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string name = Lower(line.substr(0, colon));
      size_t v = colon + 1;
      while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) ++v;
      std::string value = line.substr(v);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
      if (name == "content-length") {
        char* end = nullptr;
        const long long n = std::strtoll(value.c_str(), &end, 10);
        // The number must fill the whole value, so 12kB is refused instead of being read as 12.
        if (value.empty() || *end != 0 || n < 0) throw std::runtime_error("bad Content-Length");
        head.ContentLength = n;
      } else if (name == "transfer-encoding") {
        if (Lower(value).find("chunked") != std::string::npos) head.Chunked = true;
      } else if (name == "location") {
        head.Location = value;
      } else if (name == "content-type") {
        head.ContentType = value;
      }
    }
  } while (head.Status >= 100 && head.Status < 200);
  // Chunk framing decides where the body ends, so a length sent beside it is ignored.
  if (head.Chunked) head.ContentLength = -1;
  return head;
}

class TBodySink {
 public:
  TBodySink(const THttpsGetOptions& o, THttpsGetResult& r) : opt_(o), res_(r) {}
  // The order matters: the cap is tested before OnData sees the piece, and BodyBytes grows only
  // once the piece is accepted. With a cap of 100 and 90 bytes taken, a piece of 20 fails and the
  // count stays at 90.
  void Put(const char* data, size_t n) {
    if (n == 0) return;
    if (opt_.MaxBodyBytes > 0 && res_.BodyBytes + static_cast<int64_t>(n) > opt_.MaxBodyBytes)
      throw std::runtime_error("body larger than the cap");
    if (opt_.OnData && !opt_.OnData(data, n)) throw std::runtime_error("the body could not be kept");
    res_.BodyBytes += static_cast<int64_t>(n);
    if (opt_.OnProgress) opt_.OnProgress(res_.BodyBytes);
  }

 private:
  const THttpsGetOptions& opt_;
  THttpsGetResult& res_;
};

// Finds the body's end by the first rule that applies: chunks, then the stated length, then the
// end of the connection. Under the first two, a stream that ends before the last data byte throws.
void ReadBody(TReader& r, TConnection& conn, const TResponseHead& head, TBodySink& sink) {
  std::vector<char> buf(256 * 1024);
  if (head.Chunked) {
    std::string line;
    for (;;) {
      if (!r.Line(line)) throw std::runtime_error("chunked body cut short");
      // The size is hexadecimal and parsing stops at a chunk extension: 1a;x=1 gives 26 bytes.
      // Text that is no number gives 0, which would pass for the last chunk without the digit test
      // that follows.
      const int64_t size = std::strtoll(line.c_str(), nullptr, 16);
      if (size < 0 || line.empty() || !std::isxdigit(static_cast<unsigned char>(line[0])))
        throw std::runtime_error("bad chunk size");
      if (size == 0) {
        while (r.Line(line) && !line.empty()) {
        }
        return;
      }
      int64_t left = size;
      while (left > 0) {
        const size_t n = r.Some(buf.data(), static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size()))));
        if (n == 0) throw std::runtime_error("chunked body cut short");
        sink.Put(buf.data(), n);
        left -= static_cast<int64_t>(n);
      }
      // The chunk's data is followed by a line break of its own; anything else means the framing
      // is out of step.
      if (!r.Line(line) || !line.empty()) throw std::runtime_error("bad chunk end");
    }
  }
  if (head.ContentLength >= 0) {
    int64_t left = head.ContentLength;
    while (left > 0) {
      const size_t n = r.Some(buf.data(), static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size()))));
      if (n == 0) throw std::runtime_error("body cut short");
      sink.Put(buf.data(), n);
      left -= static_cast<int64_t>(n);
    }
    return;
  }
  // No length: the body runs to the end of the connection, which over TLS must be a proper close.
  for (;;) {
    const size_t n = r.Some(buf.data(), buf.size());
    if (n == 0) break;
    sink.Put(buf.data(), n);
  }
  if (conn.UncleanEof()) throw std::runtime_error("connection closed without TLS close: body may be cut short");
}

}  // namespace

// Runs one request per hop until a response is final. After a failure, Status, BodyBytes and other
// fields already filled keep their values, so look at Ok first.
THttpsGetResult HttpsGet(const std::string& url, const THttpsGetOptions& options) {
  THttpsGetResult result;
  TUrl target;
  if (!ParseUrl(url, target)) {
    result.Error = "not an http or https address: " + url;
    return result;
  }
  try {
    for (int redirects = 0;; ++redirects) {
      TConnection conn(options);
      conn.Open(target);
      // The identity encoding is asked for because the body is passed on undecoded, and
      // Connection: close lets a body without a stated length end with the connection.
      conn.WriteAll("GET " + target.Path + " HTTP/1.1\r\nHost: " + target.HostHeader() + "\r\nUser-Agent: " +
                    options.UserAgent + (options.NoCache ? "\r\nPragma: no-cache\r\nCache-Control: no-cache" : "") +
                    "\r\nAccept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n");
      TReader reader(conn);
      const TResponseHead head = ReadHead(reader);
      result.Status = head.Status;
      if (head.Status == 301 || head.Status == 302 || head.Status == 303 || head.Status == 307 ||
          head.Status == 308) {
        // With MaxRedirects at 5, the passes counted 0 to 4 may redirect, and a redirect answer on
        // the pass counted 5 fails.
        if (redirects >= options.MaxRedirects) throw std::runtime_error("too many redirects");
        TUrl next;
        if (head.Location.empty() || !ResolveLocation(target, head.Location, next))
          throw std::runtime_error("bad redirect: " + head.Location);
        if (target.Tls && !next.Tls) throw std::runtime_error("redirect from https to http refused");
        target = next;
        continue;
      }
      if (!options.AnyStatus && (head.Status < 200 || head.Status >= 300))
        throw std::runtime_error("HTTP status " + std::to_string(head.Status));
      result.FinalUrl = target.Text();
      result.ContentType = head.ContentType;
      // Returns before OnBegin and with the body unread, and still counts as a success.
      if (options.AcceptContentType && !options.AcceptContentType(head.ContentType)) {
        result.BodyRefused = true;
        result.Ok = true;
        return result;
      }
      // Fails before OnBegin when the stated length is already too large. An unknown length is -1
      // and passes here; TBodySink then applies the cap to the pieces as they arrive.
      if (options.MaxBodyBytes > 0 && head.ContentLength > options.MaxBodyBytes)
        throw std::runtime_error("body larger than the cap");
      if (options.OnBegin) options.OnBegin(head.ContentLength);
      TBodySink sink(options, result);
      ReadBody(reader, conn, head, sink);
      result.Ok = true;
      return result;
    }
  } catch (const std::exception& e) {
    result.Ok = false;
    result.Error = e.what();
  }
  return result;
}

}  // namespace tidewell
