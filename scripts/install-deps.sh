#!/usr/bin/env bash
# Installs what Tidewell needs on Debian 12: what building and running need always; with --test also the
# libraries of the tests and benchmarks and the independent peers the tests check against (./test.sh).
# Idempotent: packages already present are skipped, so a second run is quick.
set -euo pipefail
with_tests=0
[[ "${1:-}" == "--test" ]] && with_tests=1

PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config git tzdata locales
  # libraries
  qt6-base-dev libgl-dev libegl-dev libxkbcommon-dev
  nlohmann-json3-dev libpugixml-dev zlib1g-dev libpcre2-dev libjpeg62-turbo-dev libssl-dev libpng-dev libudev-dev
  # the spreadsheet export of message logs
  libxlsxwriter-dev
  # metafile pictures: EMF through libemf2svg, WMF through libwmf (which needs the URW base fonts), both drawn
  # as SVG by Qt
  libemf2svg-dev libwmf-dev qt6-svg-dev fonts-urw-base35
  # TIFF files of several pages and the fax compressions
  libtiff-dev
  # the faces the font aliases resolve to (Courier New -> Liberation Mono, Tahoma -> DejaVu Sans, ...), Qt's TIFF writer
  fonts-liberation2 fonts-dejavu-core qt6-image-formats-plugins
  # colour emoji in the smooth controls' captions
  fonts-noto-color-emoji
  # the build configures the tests and benchmarks too (the matrix benchmark and oracle tests link the BLAS)
  libgtest-dev libgmock-dev libbenchmark-dev liblapack-dev libblas-dev libopenblas-dev
)
# Only ./test.sh installs these: the independent peers the tests check against. Issues add their peers here.
TEST_PACKAGES=(
  socat gpsd gpsd-clients python3 nodejs npm openssl zip unzip proj-bin libxml2-utils gpsbabel python3-gpxpy
  python3-html5lib python3-openpyxl
  python3-numpy python3-scipy python3-sgp4 python3-skyfield
  python3-serial curl util-linux
  # NMEA 0183 sentences read back by a parser of their own (wind angle and depth fields as a reader takes them)
  python3-nmea2
  librsvg2-bin python3-pil python3-fonttools
  # GIF decoding checked by gif2rgb, EMF test pictures written with libEMF, giflib's decoder in the image benchmark
  giflib-tools libemf-dev libgif-dev
  # saved TIFF files read back by tiffinfo
  libtiff-tools
  # printed PDFs read back: page count and size, text per page, pages rasterised
  poppler-utils
  chromium
  # what a screen reader hears, read over the accessibility bus: the program on a virtual X display (Qt's
  # offscreen platform has no accessibility bridge), a private D-Bus session with the AT-SPI bus and registry,
  # and a reader of the bus in Python
  xvfb dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  # the libFuzzer targets (preset fuzz) and the clang build that scripts/check-configs.sh configures; the
  # program itself is built with GCC
  clang libclang-rt-14-dev
)
if ((with_tests)); then PACKAGES+=("${TEST_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# A node from outside Debian (nvm, nodesource) already does what the Debian one would.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# gpsd's packaging starts a system daemon; the tests start their own private one.
if command -v systemctl >/dev/null && systemctl is-active --quiet gpsd.socket 2>/dev/null; then
  systemctl stop gpsd.socket gpsd.service 2>/dev/null || true
fi
exit 0
