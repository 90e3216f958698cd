#!/usr/bin/env bash
# Installs every Debian package Kestrio builds, runs or tests with. Safe to run again.
#   scripts/setup.sh            everything, the gateway tests' JavaScript client too
#   scripts/setup.sh --program  what building and running the program needs (run.sh)
set -euo pipefail
program_only=""
[ "${1:-}" = "--program" ] && program_only=1

PACKAGES=(
  build-essential g++ cmake ninja-build ccache lld pkg-config git python3
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  qt6-websockets-dev qt6-serialport-dev qt6-charts-dev qt6-svg-dev qt6-httpserver-dev
  qt6-l10n-tools qt6-tools-dev qt6-tools-dev-tools
  qcoro-qt6-dev libqcoro6websockets0
  nlohmann-json3-dev libsqlite3-dev sqlite3
  qtkeychain-qt6-dev
  postgresql-15 postgresql-client-15 libpq-dev
  libqrencode-dev libzxing-dev libxlsxwriter-dev libquazip1-qt6-dev libcups2-dev cups-daemon
  libssl-dev zlib1g-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
  xvfb xauth socat curl poppler-utils faketime
  qt6-pdf-dev libpango1.0-dev libcairo2-dev
  chromium
)

# Node and npm build the guest site (web/guest) and run the standard JavaScript client in
# the gateway tests; Debian's chromium runs the site's browser tests. A machine that
# already has node and npm (from any source) keeps its own.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(nodejs npm)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
else
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The JavaScript client's packages, at the versions the lock file names.
js_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/backend/gateway/test/js"
if [ -z "$program_only" ] && { [ ! -f "$js_dir/node_modules/.package-lock.json" ] ||
   [ "$js_dir/package-lock.json" -nt "$js_dir/node_modules/.package-lock.json" ]; }; then
  echo "setup: installing the JavaScript client for the gateway tests"
  (cd "$js_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi

# The guest site's packages (Vite, Preact, the JavaScript client, Vitest, axe-core, playwright-core
# without a browser download), at the versions its lock file names.
site_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/web/guest"
if [ ! -f "$site_dir/node_modules/.package-lock.json" ] ||
   [ "$site_dir/package-lock.json" -nt "$site_dir/node_modules/.package-lock.json" ]; then
  echo "setup: installing the guest site's packages"
  (cd "$site_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi

# The store gallery reads WebP pictures through Qt's image-format plugins.
if ! dpkg-query -W -f='${Status}' qt6-image-formats-plugins 2>/dev/null | grep -q "ok installed"; then
  echo "setup: installing qt6-image-formats-plugins"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y -q --no-install-recommends qt6-image-formats-plugins
fi
