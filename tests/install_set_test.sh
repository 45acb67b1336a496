#!/usr/bin/env bash
# Every file that `cmake --install` takes from the build folder must be made
# by the target zav_installed, the one target run.sh builds: otherwise a fresh
# clone's run.sh fails at the install step after the whole build.
#   install_set_test.sh <build folder>
set -euo pipefail
build="$(cd "$1" && pwd)"
cd "$build"
made="$(mktemp)"
trap 'rm -f "$made"' EXIT
# Every node of ninja's graph below zav_installed; build files are named
# relative to the build folder.
ninja -t graph zav_installed | sed -n 's/.*\[label="\([^"]*\)".*/\1/p' |
  sed "s|^\([^/]\)|$build/\1|" | sort -u >"$made"

missing=0
# The install scripts name what they copy from the build folder literally.
while read -r file; do
  if ! grep -qxF "$file" "$made"; then
    echo "installed but not built by zav_installed: $file" >&2
    missing=1
  fi
done < <(find . -name cmake_install.cmake -exec grep -ohE "\"$build/[^\"]+\"" {} + |
         tr -d '"' | grep -vE '/CMakeFiles/|cmake_install\.cmake$|\$\{' | sort -u)
[ "$missing" = 0 ] || exit 1
echo "zav_installed builds everything that is installed"
