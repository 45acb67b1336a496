#!/usr/bin/env bash
# Builds ZAV, installs it into an application folder (default ~/ZAV, or ZAV_HOME),
# creates a demo base folder there when none exists, and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps

app="${ZAV_HOME:-$HOME/ZAV}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only what is installed is built: the tests and benchmarks are test.sh's.
cmake --build build --target zav_installed
cmake --install build --prefix "$app" >/dev/null

# An existing base folder is never touched: only a missing DB folder gets a demo branch.
if [ ! -d "$app/DB" ]; then
  year="$(date +%Y)"
  "$app/zav-setup" --demo "$app" Demo "$year"
  # The demo's documents carry the sample logo (a database folder's logo.jpg).
  if [ -f "$app/template/logo.jpg" ]; then cp "$app/template/logo.jpg" "$app/DB/Demo/$year/logo.jpg"; fi
  # The demo calculation export, in the export folder the seed names.
  if [ -d "$app/demo/DAT-Export" ]; then cp -r "$app/demo/DAT-Export" "$app/"; fi
fi

cd "$app"
exec "$app/zav" "$@"
