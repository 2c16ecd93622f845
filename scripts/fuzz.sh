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
# A target that lays out or draws whole documents is slow per input: short inputs let it explore rather than crawl.
limits=()
case "$name" in
  html_document | svg) limits=(-max_len=4096) ;;
esac
work="$root/build/fuzz/corpus/$name"
mkdir -p "$work" "$root/build/fuzz/crashes"
exec "$bin/fuzz_$name" "$work" "fuzz/corpus/$name" -max_total_time="$seconds" "${limits[@]}" -timeout=10 -rss_limit_mb=2048 \
  -malloc_limit_mb=100 -artifact_prefix="$root/build/fuzz/crashes/$name-" -print_final_stats=1
