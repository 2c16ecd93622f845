// Fetching a 100 MB file from a TLS server on 127.0.0.1 (openssl s_server -WWW with a test authority):
// the internet file loader against curl from the same server. The loader should reach at least 0.8 of
// curl's rate.

#include "node/internet_file_loader.h"
#include "testsupport/scoped_env.h"
#include "testsupport/tls_peer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>

namespace {

// Sets the size of the served file and also the bytes credited to each iteration, so both rates
// rest on it.
constexpr int64_t kBytes = 100LL * 1024 * 1024;

// The directory is declared first and so destroyed last, after the server process that serves
// files from it. If a step of the constructor fails, ok stays false and error holds the text for
// the skip message.
struct Server {
  tidewell::test::TempDir dir;
  tidewell::test::TestPki pki;
  tidewell::test::ServerProcess www;
  std::string error;
  bool ok = false;

  Server() {
    if (!pki.Make(dir / "pki", {"IP:127.0.0.1"}, error)) return;
    std::filesystem::create_directories(dir / "www");
    {
      std::ofstream out(dir / "www" / "big.bin", std::ios::binary);
      std::string block(1 << 20, 'x');
      // Writes 104857600 / 1048576 = 100 blocks. The size has to stay a multiple of the block, or
      // the file would be shorter than the byte count used for the rate.
      for (int64_t i = 0; i < kBytes / static_cast<int64_t>(block.size()); ++i) out.write(block.data(), block.size());
    }
    ok = tidewell::test::StartOpensslWww(www, pki, dir / "www", error);
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(www.Port()) + "/big.bin"; }
};

// The first benchmark to ask starts the server and the other one shares it. A failed start is kept
// as well and not tried again.
Server& TheServer() {
  static Server server;
  return server;
}

void BM_Curl(benchmark::State& state) {
  Server& s = TheServer();
  if (!s.ok) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  // With -f an HTTP error becomes a non-zero exit status instead of a saved error page. The
  // measured time includes starting the shell and curl.
  const std::string cmd = "curl -sf --cacert '" + s.pki.CaCert.string() + "' -o /dev/null '" + s.Url() + "'";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("curl failed");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Curl)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_InternetFileLoader(benchmark::State& state) {
  Server& s = TheServer();
  if (!s.ok) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  tidewell::test::ScopedEnv ca("SSL_CERT_FILE", s.pki.CaCert.string());
  const std::string dest = (s.dir / "out" / "big.bin").string();
  for (auto _ : state) {
    tidewell::TInternetFileLoader loader;
    std::mutex m;
    std::condition_variable cv;
    bool done = false, result = false;
    // The callback writes to locals of this iteration by reference, so the iteration must not end
    // before it has run.
    loader.SetOnEndUpload([&](const std::string&, bool ok) {
      std::lock_guard lock(m);
      done = true;
      result = ok;
      cv.notify_all();
    });
    const auto start = std::chrono::steady_clock::now();
    loader.StartLoadFile(s.Url(), dest);
    {
      std::unique_lock lock(m);
      // The predicate covers a load that finishes before the wait begins, as well as spurious
      // wake-ups.
      cv.wait(lock, [&] { return done; });
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!result) state.SkipWithError("the load failed");
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_InternetFileLoader)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
