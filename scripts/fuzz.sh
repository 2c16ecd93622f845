#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (preset "fuzz": clang, ASan + UBSan, the Qt-free libraries) and runs them.
#   scripts/fuzz.sh TARGET SECONDS   fuzz one target (e.g. "xml") for SECONDS; it starts from its seeds in
#                                    fuzz/corpus/TARGET, keeps what it finds in build/fuzz/corpus/TARGET and
#                                    writes a failing input to build/fuzz/crashes/
#   scripts/fuzz.sh --seeds          every target once over its seed corpus, each input executed once (./test.sh)
#   scripts/fuzz.sh --list           the targets
# A failing input of a campaign belongs in fuzz/corpus/TARGET once the fault is mended.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
usage() { echo "usage: $0 TARGET SECONDS | --seeds | --list" >&2; exit 2; }
(($# >= 1)) || usage

targets=()
for src in fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  targets+=("$name")
done
if [[ "$1" == "--list" ]]; then
  printf '%s\n' "${targets[@]}"
  exit 0
fi

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed (./test.sh installs it)" >&2
  exit 1
fi
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root" CCACHE_COMPRESS=1
fi
cmake --preset fuzz >/dev/null
# TW_BUILD_JOBS limits the build on a shared machine.
cmake --build --preset fuzz -- -j"${TW_BUILD_JOBS:-$(nproc)}" >/dev/null || cmake --build --preset fuzz -- -j1
bin="$root/build/fuzz/fuzz"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

if [[ "$1" == "--seeds" ]]; then
  failed=()
  for name in "${targets[@]}"; do
    seeds=("fuzz/corpus/$name"/*)
    if [[ ! -e "${seeds[0]}" ]]; then
      echo "fuzz: $name has no seeds in fuzz/corpus/$name" >&2
      failed+=("$name")
      continue
    fi
    # Files given one by one are each executed once; nothing is mutated.
    if "$bin/fuzz_$name" "${seeds[@]}" >"$root/build/fuzz/seeds_$name.log" 2>&1; then
      echo "fuzz: $name: ${#seeds[@]} seeds ok"
    else
      echo "fuzz: $name FAILED on its seeds (build/fuzz/seeds_$name.log):" >&2
      tail -n 30 "$root/build/fuzz/seeds_$name.log" >&2
      failed+=("$name")
    fi
  done
  if ((${#failed[@]})); then
    echo "fuzz: failing targets: ${failed[*]}" >&2
    exit 1
  fi
  exit 0
fi

(($# == 2)) || usage
name=$1
seconds=$2
[[ -x "$bin/fuzz_$name" ]] || { echo "fuzz: no target \"$name\" (try --list)" >&2; exit 2; }
# The limits of a campaign follow the program's own caps, so that it stops on a fault and never on an input the
# program handles as designed:
# - one allocation: at most one decoded picture at the cap on a picture (kMaxDecodedImageBytes, read here from the
#   source: 200,000,000 bytes, 191 MiB rounded up); a larger one is a fault;
# - the process: a document's pictures (kMaxDocumentImageBytes, 250,000,000 bytes) and the picture being decoded
#   with its working memory, beside AddressSanitizer's quarantine of freed memory (256 MB), came to 925 MB at the
#   most in ten-minute campaigns; 2 GB is a fault;
# - time: an input of the targets that decode pictures may be a picture at the cap, about 20 processor-seconds
#   under the sanitizers (images decodes it three times, html_document takes 8 for the page past the cap), so
#   they allow two minutes, which a busy machine does not reach and a hang does; the other targets stop on an
#   input that takes over 10 seconds.
picture_cap=$(sed -n 's/^inline constexpr int64_t kMaxDecodedImageBytes = \([0-9]*\);$/\1/p' \
  htmlview/images/ht_pixmap.h)
[[ -n "$picture_cap" ]] || { echo "fuzz: no kMaxDecodedImageBytes in htmlview/images/ht_pixmap.h" >&2; exit 1; }
timeout=10
limits=()
case "$name" in
  # A target that lays out or draws whole documents is slow per input: short inputs let it explore rather than
  # crawl.
  html_document) timeout=120 limits=(-max_len=4096) ;;
  images) timeout=120 ;;
  svg) limits=(-max_len=4096) ;;
esac
limits+=(-malloc_limit_mb=$(((picture_cap + (1 << 20) - 1) >> 20)) -rss_limit_mb=2048 -timeout="$timeout")
work="$root/build/fuzz/corpus/$name"
mkdir -p "$work" "$root/build/fuzz/crashes"
exec "$bin/fuzz_$name" "$work" "fuzz/corpus/$name" -max_total_time="$seconds" "${limits[@]}" \
  -artifact_prefix="$root/build/fuzz/crashes/$name-" -print_final_stats=1
