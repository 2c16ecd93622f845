/*
 * Builds throwaway certificates with the openssl command and runs HTTPS servers as child processes
 * that tests fetch from. HttpsPeers::Start drives it all: it probes for the programs, has
 * TestPki::Make create the certificates, writes the served file, then starts the two servers
 * through ServerProcess::Start, each on a port from FreeTcpPort. A server counts as ready once a
 * plain TCP connection succeeds. Failures travel up as text, and the ServerProcess destructor
 * stops the child.
 */
#include "testsupport/tls_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace tidewell::test {

namespace {

// Each connection gets its own thread, which does the TLS handshake, answers one request and
// closes, so a stalled reply does not hold up others. Bodies repeat a to z, built from blocks of
// 26 * 4096 bytes: 300000 is two blocks and 87008 bytes more. Chunk sizes vary with the position,
// so /chunked/20000 goes out as 5000, 7000, 5000 and 3000. /redirect/3 leads to /redirect/2, which
// answers with the bare name 1, and /redirect/1 leads to /len/1000. File paths start at www/,
// relative to the folder the script runs in.
constexpr const char* kPythonServer = R"PY(import socket, ssl, sys, threading, time
port, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]

def pattern(start, n):
    return bytes((97 + (i % 26)) for i in range(start, start + n))

def body(n):
    full, rest = divmod(n, 26 * 4096)
    block = pattern(0, 26 * 4096)
    return block * full + pattern(0, rest)

def send_head(c, status, headers):
    text = 'HTTP/1.1 %s\r\n' % status
    for k, v in headers:
        text += '%s: %s\r\n' % (k, v)
    c.sendall((text + 'Connection: close\r\n\r\n').encode())

def handle(c):
    try:
        data = b''
        while b'\r\n\r\n' not in data:
            piece = c.recv(4096)
            if not piece:
                return
            data += piece
        path = data.split(b' ')[1].decode()
        parts = path.strip('/').split('/')
        if parts[0] == 'len':
            n = int(parts[1]); send_head(c, '200 OK', [('Content-Length', n)]); c.sendall(body(n))
        elif parts[0] == 'chunked':
            n = int(parts[1]); send_head(c, '200 OK', [('Transfer-Encoding', 'chunked')])
            b = body(n); pos = 0
            while pos < n:
                size = min(5000 + pos % 3000, n - pos)
                c.sendall(b'%x\r\n' % size + b[pos:pos + size] + b'\r\n'); pos += size
            c.sendall(b'0\r\n\r\n')
        elif parts[0] == 'typed':
            # /typed/<type>/<subtype>/len/<n> or /typed/<type>/<subtype>/file/<name in www>, sent with that type.
            ctype = ('Content-Type', parts[1] + '/' + parts[2])
            if parts[3] == 'stall':
                send_head(c, '200 OK', [ctype, ('Content-Length', 100)]); c.sendall(body(10)); time.sleep(30)
            else:
                b = body(int(parts[4])) if parts[3] == 'len' else open('www/' + parts[4], 'rb').read()
                send_head(c, '200 OK', [ctype, ('Content-Length', len(b))]); c.sendall(b)
        elif parts[0] == 'stall':
            send_head(c, '200 OK', [('Content-Length', 100)]); c.sendall(body(10)); time.sleep(30)
        elif parts[0] in ('redirect', 'absredirect'):
            k = int(parts[1])
            nxt = '/len/1000' if k <= 1 else '/%s/%d' % (parts[0], k - 1)
            if parts[0] == 'redirect':
                # Both relative forms: a bare name beside this path, and an absolute path.
                loc = str(k - 1) if k % 2 == 0 and k > 1 else nxt
            else:
                loc = 'https://127.0.0.1:%d%s' % (port, nxt)
            send_head(c, '302 Found', [('Location', loc), ('Content-Length', 0)])
        elif parts[0] == 'NORAD' and len(parts) == 3:
            # The public element-set server's layout: an old file name answers with a permanent redirect to its
            # query, which serves www/NORAD/<group>.tle as plain text.
            name = parts[2]
            if name.endswith('.txt'):
                loc = '/NORAD/elements/gp.php?GROUP=%s&FORMAT=tle' % name[:-4]
                send_head(c, '301 Moved Permanently', [('Location', loc), ('Content-Length', 0)])
            elif name.startswith('gp.php?'):
                query = dict(kv.split('=', 1) for kv in name[7:].split('&') if '=' in kv)
                try:
                    b = open('www/NORAD/%s.tle' % query.get('GROUP', ''), 'rb').read()
                    send_head(c, '200 OK', [('Content-Type', 'text/plain; charset=utf-8'), ('Content-Length', len(b))])
                    c.sendall(b)
                except OSError:
                    send_head(c, '404 Not Found', [('Content-Length', 0)])
            else:
                send_head(c, '404 Not Found', [('Content-Length', 0)])
        elif parts[0] == 'slow':
            n = int(parts[1]); send_head(c, '200 OK', [('Content-Length', n)]); b = body(n); pos = 0
            while pos < n:
                c.sendall(b[pos:pos + 65536]); pos += 65536; time.sleep(0.05)
        else:
            send_head(c, '404 Not Found', [('Content-Length', 0)])
        try:
            c.unwrap()
        except Exception:
            pass
    except Exception:
        pass
    finally:
        try:
            c.close()
        except Exception:
            pass

ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(('127.0.0.1', port)); srv.listen(16)
while True:
    conn, _ = srv.accept()
    def run(conn=conn):
        try:
            s = ctx.wrap_socket(conn, server_side=True)
        except Exception:
            conn.close(); return
        handle(s)
    threading.Thread(target=run, daemon=True).start()
)PY";

// Runs a command to its end and appends its stdout and stderr to output, also when it succeeds;
// true only for exit status 0.
bool RunQuiet(const std::vector<std::string>& argv, const fs::path& dir, std::string& output) {
  TChildSpawn spawn;
  spawn.Argv = argv;
  spawn.CurrentDirectory = dir.string();
  spawn.UsePipes = true;
  spawn.StderrToOutput = true;
  TChildProcess child;
  if (SpawnChild(spawn, child) != 0) {
    output = "cannot start " + argv[0];
    return false;
  }
  close(child.StdinFd);
  // Marks the descriptor as closed, so CloseChildDescriptors is not handed a stale number later.
  child.StdinFd = -1;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(child.StdoutFd, buf, sizeof buf);
    if (n > 0) {
      output.append(buf, static_cast<size_t>(n));
      continue;
    }
    // Only end of file leaves the loop; a read error, such as no data yet on a non-blocking pipe,
    // is tried again after 5 ms.
    if (n == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int status = -1;
  // Reaping comes after the pipe is drained: a child waiting on a full pipe would never end.
  ReapChild(child.Pid, true, status);
  CloseChildDescriptors(child);
  return status == 0;
}

// Probes with a bare TCP connection and closes it without a TLS handshake; in the Python server
// wrap_socket then fails and only that connection's thread ends.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

}  // namespace

// Makes an authority, then a signing request, then the certificate signed from both; the && chain
// stops at the first failing command. The path members are set before that, so they are filled
// even when it returns false. -nodes leaves the keys without a passphrase, so nothing prompts.
bool TestPki::Make(const fs::path& dir, const std::vector<std::string>& altNames, std::string& error,
                   const std::string& caName) {
  fs::create_directories(dir);
  CaCert = dir / "ca.pem";
  CaKey = dir / "ca.key";
  ServerCert = dir / "server.pem";
  ServerKey = dir / "server.key";
  std::string san;
  for (const std::string& n : altNames) san += (san.empty() ? "" : ",") + n;
  {
    std::ofstream ext(dir / "server.ext");
    ext << "subjectAltName=" << san << "\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
        << "extendedKeyUsage=serverAuth\n";
  }
  const fs::path csr = dir / "server.csr";
  return RunQuiet({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   "/CN=" + caName, "-keyout", CaKey.string(), "-out", CaCert.string()},
                  dir, error) &&
         RunQuiet({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=tidewell-test-server", "-keyout",
                   ServerKey.string(), "-out", csr.string()},
                  dir, error) &&
         RunQuiet({"openssl", "x509", "-req", "-in", csr.string(), "-CA", CaCert.string(), "-CAkey", CaKey.string(),
                   "-CAcreateserial", "-days", "2", "-extfile", (dir / "server.ext").string(), "-out",
                   ServerCert.string()},
                  dir, error);
}

// Port 0 in the zeroed address makes bind choose a free port, which getsockname reads back. The
// socket is closed before returning so that a server can bind the number.
int FreeTcpPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

ServerProcess::~ServerProcess() {
  Stop();
}

// May be called repeatedly: a Pid of 0 or less skips the stop, and child_ is reset at the end.
// Start sets Pid to -1 once the child is reaped, so a number the system may have reused is not
// signalled.
void ServerProcess::Stop() {
  if (child_.Pid > 0) {
    int status = 0;
    StopChild(child_.Pid, 500, status);
  }
  CloseChildDescriptors(child_);
  child_ = TChildProcess{};
}

// A child still running at the 10 s deadline is left in child_ for Stop or the destructor to end.
// Call Stop before starting again, because SpawnChild fills the same child_.
bool ServerProcess::Start(const std::vector<std::string>& argv, const fs::path& dir, int port, std::string& error) {
  TChildSpawn spawn;
  spawn.Argv = argv;
  spawn.CurrentDirectory = dir.string();
  if (const int rc = SpawnChild(spawn, child_); rc != 0) {
    error = "cannot start " + argv[0];
    return false;
  }
  port_ = port;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    // Checked before the port, so a server that exits at once is reported with its status without
    // waiting out the deadline.
    if (ReapChild(child_.Pid, false, status)) {
      child_.Pid = -1;
      error = argv[0] + " ended at start with status " + std::to_string(status);
      return false;
    }
    if (Accepts(port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  error = argv[0] + " did not listen on port " + std::to_string(port);
  return false;
}

bool StartOpensslWww(ServerProcess& server, const TestPki& pki, const fs::path& docRoot, std::string& error,
                     const std::vector<std::string>& extraArgs) {
  const int port = FreeTcpPort();
  std::vector<std::string> argv = {"openssl", "s_server", "-quiet", "-WWW", "-accept",
                                   "127.0.0.1:" + std::to_string(port), "-cert", pki.ServerCert.string(), "-key",
                                   pki.ServerKey.string()};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  // s_server -WWW looks up files relative to its current folder, hence docRoot as the working
  // folder.
  return server.Start(argv, docRoot, port, error);
}

bool StartPythonHttps(ServerProcess& server, const std::string& python, const TestPki& pki, const fs::path& workDir,
                      std::string& error) {
  const fs::path script = workDir / "https_peer.py";
  {
    std::ofstream out(script);
    out << kPythonServer;
  }
  const int port = FreeTcpPort();
  return server.Start({python, script.string(), std::to_string(port), pki.ServerCert.string(), pki.ServerKey.string()},
                      workDir, port, error);
}

// The returned text is the verdict: empty means ready. missingPeer stays true until both programs
// are found, so a later failure does not look like a missing program.
std::string HttpsPeers::Start(bool& missingPeer) {
  missingPeer = true;
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) return "the openssl command is not installed";
  for (const char* py : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(py) + " -c 'import ssl' >/dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) {
      python = py;
      break;
    }
  }
  if (python.empty()) return "python3 with ssl is not installed";
  missingPeer = false;
  std::string error;
  // Each Make creates its own authority, so a test that wants only the name to mismatch must trust
  // wrongName.CaCert and not pki.CaCert.
  if (!pki.Make(dir / "pki", {"IP:127.0.0.1", "DNS:localhost"}, error) ||
      !otherCa.Make(dir / "other", {"IP:127.0.0.1", "DNS:localhost"}, error, "Another CA") ||
      !wrongName.Make(dir / "wrong", {"DNS:other.example"}, error))
    return "certificates: " + error;
  docRoot = dir / "www";
  file.resize(300000);
  // The same pattern as the Python bodies, so both servers' data can be checked with PatternByte;
  // offset 26 is again a, and the last one, 299999, is l.
  for (size_t i = 0; i < file.size(); ++i) file[i] = PatternByte(static_cast<int64_t>(i));
  dir.Write("www/file.bin", file);
  if (!StartPythonHttps(py, python, pki, dir.Path(), error)) return error;
  if (!StartOpensslWww(www, pki, docRoot, error)) return error;
  return {};
}

std::string HttpsPeers::PyUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(py.Port()) + path;
}

std::string HttpsPeers::WwwUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(www.Port()) + path;
}

}  // namespace tidewell::test
