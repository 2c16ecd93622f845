// Installing a 50 MB update package (CRC checks, staging folder, moves into place) against `unzip` alone
// extracting the same file on the same machine.
//   build/release/bench/bench_update_install [rounds, default 5]
// Target: at most 1.2x unzip's time.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "simulator/program_update.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Sorts its own copy, so the caller's order stays. An even count gives the upper middle: of 4
// values, the third. The input must not be empty.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

// Builds one package, then in each round times unzip and the install on it, each into its own
// fresh folder, and compares the medians.
int main(int argc, char** argv) {
  // Text that is no number reads as 0 and is raised to 1, so Median gets at least one sample.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path dir = fs::temp_directory_path() / ("tw_bench_update_" + std::to_string(getpid()));
  fs::create_directories(dir / "src/data");
  // 50 MB of files that compress about as a program's files do: text, tables and some noise.
  std::mt19937 rng(7);
  // Files 0, 5, 10, 15 and 20 repeat a nine-character text; the other twenty are random bytes that
  // hardly shrink, about 42 MB of the package. The fixed seed repeats them on every run.
  for (int i = 0; i < 25; ++i) {
    std::string content(2 * 1024 * 1024, '\0');
    for (size_t j = 0; j < content.size(); ++j)
      content[j] = (i % 5 != 0) ? static_cast<char>(rng() & 0xFF) : static_cast<char>("tidewell "[(j * 7 + i) % 9]);
    std::ofstream(dir / "src/data" / ("part" + std::to_string(i) + ".bin"), std::ios::binary) << content;
  }
  std::ofstream(dir / "src/tidewell", std::ios::binary) << std::string(1000000, 'P');
  const fs::path zip = dir / "Tidewell.zip";
  // Zipping from inside src puts tidewell and data at the archive's root.
  const std::string make = "cd '" + (dir / "src").string() + "' && zip -q -r -X '" + zip.string() + "' tidewell data";
  if (std::system(make.c_str()) != 0) {
    std::puts("zip is needed to make the package");
    return 1;
  }
  std::printf("package: %.1f MB\n", static_cast<double>(fs::file_size(zip)) / 1e6);

  std::vector<double> ours, unzip;
  for (int r = 0; r < rounds; ++r) {
    const fs::path a = dir / "a", b = dir / "b";
    // Clearing happens before either clock starts, so deleting the last round's files is not
    // measured.
    fs::remove_all(a);
    fs::remove_all(b);
    fs::create_directories(a);
    fs::create_directories(b);
    // The install starts with a file already under the program's name.
    std::ofstream(a / "tidewell") << "old";
    auto t0 = Clock::now();
    const std::string cmd = "unzip -q -o '" + zip.string() + "' -d '" + b.string() + "'";
    if (std::system(cmd.c_str()) != 0) return 1;
    unzip.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    std::string why;
    t0 = Clock::now();
    if (!tidewell::InstallUpdateFromZip(zip, a, "tidewell", &why)) {
      std::printf("install failed: %s\n", why.c_str());
      return 1;
    }
    ours.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  const double o = Median(ours), u = Median(unzip);
  // The target is only printed: a higher ratio still exits with 0.
  std::printf("install %.1f ms, unzip %.1f ms, ratio %.2f (target <= 1.2)\n", o, u, o / u);
  fs::remove_all(dir);
  return 0;
}
