#!/usr/bin/env bash
# Installs the independent peers the tests check our wire formats against, from the npm registry,
# into build/peers (never into the source tree). Quick when they are already there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
peers="$root/build/peers"
mkdir -p "$peers"
if [[ ! -d "$peers/node_modules/@canboat/canboatjs" || ! -d "$peers/node_modules/@canboat/pgns" ]]; then
  echo "install-test-peers: installing @canboat/canboatjs and @canboat/pgns"
  (cd "$peers" && [[ -f package.json ]] || echo '{"name":"tidewell-test-peers","private":true}' > "$peers/package.json"
   cd "$peers" && npm install --no-audit --no-fund --loglevel=error @canboat/canboatjs @canboat/pgns) ||
    echo "install-test-peers: npm install failed; tests that need these peers will say so"
fi
