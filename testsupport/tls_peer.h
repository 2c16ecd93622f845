#pragma once

// HTTPS servers on 127.0.0.1 for the tests of everything that fetches files: a test certificate authority
// and server certificates made with the openssl command, `openssl s_server -WWW` serving a folder, and a
// small Python `ssl` server with the cases s_server cannot play (stated length, chunked bodies, a stall,
// redirects, large bodies, a slow trickle).

#include <filesystem>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "testsupport/temp_dir.h"

namespace tidewell::test {

// A certificate authority and a server certificate it signed, in PEM files under a folder.
struct TestPki {
  std::filesystem::path CaCert, CaKey, ServerCert, ServerKey;

  // Makes the authority (common name `caName`) and a server certificate for the subject-alternative-name
  // entries ("IP:127.0.0.1", "DNS:localhost"). False with the command's output in error when it fails.
  bool Make(const std::filesystem::path& dir, const std::vector<std::string>& altNames, std::string& error,
            const std::string& caName = "Tidewell Test CA");
};

// A free TCP port on 127.0.0.1 at the moment of asking.
int FreeTcpPort();

// A server program run for the life of the object; stopped (with its process group) at the end.
class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts argv in dir and waits until 127.0.0.1:port accepts connections (up to 10 s). False with a reason.
  bool Start(const std::vector<std::string>& argv, const std::filesystem::path& dir, int port, std::string& error);
  void Stop();
  int Port() const { return port_; }

 private:
  TChildProcess child_;
  int port_ = 0;
};

// `openssl s_server -WWW` serving the files of docRoot on 127.0.0.1:port with the given certificate.
// extraArgs are added (for example {"-tls1_1"}).
bool StartOpensslWww(ServerProcess& server, const TestPki& pki, const std::filesystem::path& docRoot,
                     std::string& error, const std::vector<std::string>& extraArgs = {});

// The Python server (see tls_peer.cpp for its paths) on 127.0.0.1 with the given certificate; python is the
// interpreter to use. Paths:
//   /len/<n>        n bytes with Content-Length
//   /chunked/<n>    n bytes in chunks
//   /stall          Content-Length 100, 10 bytes, then silence
//   /redirect/<k>   a relative redirect, k times, then /len/1000
//   /absredirect/<k> the same with absolute addresses
//   /slow/<n>       n bytes with Content-Length, 64 KiB every 50 ms
//   /typed/<type>/<subtype>/len/<n>, .../file/<name>, .../stall
//                   n pattern bytes, the file of that name in workDir/www, or the stall, with Content-Type
//                   type/subtype
//   /NORAD/elements/<group>.txt   301 to /NORAD/elements/gp.php?GROUP=<group>&FORMAT=tle, which serves
//                   www/NORAD/<group>.tle (the public element-set server's layout)
//   anything else   404
bool StartPythonHttps(ServerProcess& server, const std::string& python, const TestPki& pki,
                      const std::filesystem::path& workDir, std::string& error);

// The usual set for a test program: a trusted authority with a certificate for 127.0.0.1 and localhost,
// another authority, a certificate for another name, a folder "www" with "file.bin" (300,000 pattern
// bytes), the Python server and `openssl s_server -WWW` on that folder.
struct HttpsPeers {
  TempDir dir;
  std::string python;
  TestPki pki, otherCa, wrongName;
  std::filesystem::path docRoot;
  std::string file;
  ServerProcess py, www;

  // Empty when all is ready; otherwise why not. missingPeer tells a missing program from a failure.
  std::string Start(bool& missingPeer);
  std::string PyUrl(const std::string& path) const;
  std::string WwwUrl(const std::string& path) const;
};

// The byte at offset i of every body the Python server sends.
inline char PatternByte(int64_t i) {
  return static_cast<char>('a' + i % 26);
}

}  // namespace tidewell::test
