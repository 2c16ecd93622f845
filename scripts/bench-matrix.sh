#!/usr/bin/env bash
# Runs the matrix benchmarks beside their speed peer, OpenBLAS, single-threaded (bench/matrix) and with the
# task pool (bench/matrix_pool), each figure the median of several runs.
#
# OpenBLAS picks its kernels for the processor when the library loads. Our widest kernels are 256-bit (the FMA
# level); on a processor that also has wider vectors OpenBLAS would run kernels of another width, so for the
# comparison it is held to the same width with OPENBLAS_CORETYPE=Haswell (its AVX2 and FMA kernels). That core
# type runs only on a processor with AVX2 and FMA: elsewhere the variable is left unset. The unrestricted
# OpenBLAS figures are printed first, as context.
#
#   scripts/bench-matrix.sh [--repetitions N] [--no-pool] [build folder] [-- extra benchmark arguments]
# (the build folder defaults to build/release; N to 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
repetitions=5
pool=1
extra=()
while (($#)); do
  case "$1" in
    --repetitions) repetitions=$2; shift 2 ;;
    --no-pool) pool=0; shift ;;
    --) shift; extra=("$@"); break ;;
    *) build=$1; shift ;;
  esac
done
single="$build/bench/bench_matrix"
threads="$build/bench/bench_matrix_pool"
if [[ ! -x "$single" ]]; then
  echo "bench-matrix: $single is not built (cmake --build --preset release --target bench_matrix bench_matrix_pool)" >&2
  exit 1
fi

flags=$(grep -m1 '^flags' /proc/cpuinfo || true)
has() { [[ " $flags " == *" $1 "* ]]; }

# The repetitions of all benchmarks run in random order, so a load that changes during the run (the machine may be
# shared) weighs on our kernels and on OpenBLAS alike rather than on whichever runs last.
medians=(--benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true
  --benchmark_enable_random_interleaving=true)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
echo
echo "== OpenBLAS as it chooses for this processor (context)"
# Single-threaded figures: OpenBLAS starts no workers that could spin beside the kernels.
# A filter among the extra arguments picks the main run's benchmarks; the context run stays OpenBLAS's product.
context=()
for arg in "${extra[@]}"; do [[ $arg == --benchmark_filter=* ]] || context+=("$arg"); done
env -u OPENBLAS_CORETYPE OPENBLAS_NUM_THREADS=1 "$single" --benchmark_filter='BM_MultiplyOpenBLAS' "${medians[@]}" \
  "${context[@]}"

if has avx2 && has fma; then
  export OPENBLAS_CORETYPE=Haswell
  echo
  echo "== OPENBLAS_CORETYPE=Haswell: OpenBLAS held to 256-bit vectors, as our widest level"
else
  unset OPENBLAS_CORETYPE
  echo
  echo "== no AVX2 with FMA here: OpenBLAS as it chooses (OPENBLAS_CORETYPE not set)"
fi
OPENBLAS_NUM_THREADS=1 "$single" "${medians[@]}" "${extra[@]}"

if ((pool)) && [[ -x "$threads" ]]; then
  echo
  echo "== task pool against OpenBLAS with the same thread counts"
  "$threads" "${medians[@]}" "${extra[@]}"
fi
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
