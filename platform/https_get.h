#pragma once

// One HTTP/1.1 GET, over TLS for https addresses, for every part of the program that fetches a file (the
// internet file loader, the update check, satellite data, pictures).
//
// TLS is 1.2 or newer and the server must prove who it is: its chain is checked against the system's trust
// store (SSL_CERT_FILE and SSL_CERT_DIR add to or replace it, as for every OpenSSL program) and its
// certificate must name the host: a host name by its DNS names, an address by its IP entries. Redirects
// are followed up to a limit, never from https to plain http. The body goes to a sink as it arrives, with
// a read time-out, a size cap and an abort flag checked at least every 100 ms.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tidewell {

struct THttpsGetOptions {
  int ConnectTimeoutMs = 10000;
  // Longest wait for the next bytes from the server.
  int ReadTimeoutMs = 10000;
  // Largest body accepted; a larger one fails the request. 0 = no cap.
  int64_t MaxBodyBytes = int64_t{1} << 31;
  // Redirects followed; one more fails the request.
  int MaxRedirects = 5;
  // Set by another thread to abort; the request then fails.
  const std::atomic<bool>* Abort = nullptr;
  // The User-Agent header's text.
  std::string UserAgent = "Tidewell";
  // Asks every cache on the way for a fresh copy ("Pragma: no-cache" and "Cache-Control: no-cache").
  bool NoCache = false;
  // Takes a final response of any status as the answer: its body goes to AcceptContentType and OnData as a
  // 2xx body would, and the request succeeds (Status tells which it was). Otherwise only a 2xx response does.
  bool AnyStatus = false;

  // Asked with the final response's Content-Type (empty when it has none) before the body is read; false
  // leaves the body unread and the request succeeds with no body.
  std::function<bool(const std::string& contentType)> AcceptContentType;
  // The body's size when the final response's headers are in (-1 when the server does not say).
  std::function<void(int64_t total)> OnBegin;
  // Body bytes received so far, after each piece.
  std::function<void(int64_t received)> OnProgress;
  // Each piece of the body in order; false stops the request as failed (the sink could not keep it).
  std::function<bool(const char* data, size_t size)> OnData;
};

struct THttpsGetResult {
  bool Ok = false;
  int Status = 0;        // HTTP status of the last response, 0 when none came
  std::string Error;     // why it failed, for logs
  int64_t BodyBytes = 0; // body bytes delivered to OnData
  std::string FinalUrl;  // the address that gave the body, after redirects
  std::string ContentType;  // the final response's Content-Type, as sent (empty when none)
  bool BodyRefused = false; // AcceptContentType turned the body down
};

// Fetches url ("https://host[:port]/path" or "http://..."); Ok only with a 2xx response (any status with
// AnyStatus) whose body arrived whole (as long as its stated length, or a complete chunked body, or up to a clean
// close).
THttpsGetResult HttpsGet(const std::string& url, const THttpsGetOptions& options);

}  // namespace tidewell
