#!/usr/bin/env bash
# run.sh builds only what it installs and starts (the target zav_installed),
# not the tests and benchmarks a new user does not need: a copy of it runs
# here against a stand-in cmake that notes every call.
#   run_sh_test.sh <source folder>
set -euo pipefail
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$src/run.sh" "$work/tree/run.sh"
printf '#!/bin/sh\nexit 0\n' >"$work/tree/scripts/install-deps"
cat >"$work/bin/cmake" <<'EOF'
#!/usr/bin/env bash
printf '%s\n' "$*" >>"$CMAKE_LOG"
if [ "$1" = --install ]; then
  prefix=""
  while [ $# -gt 0 ]; do
    if [ "$1" = --prefix ]; then prefix="$2"; fi
    shift
  done
  mkdir -p "$prefix"
  # The demo folder is made with the demo's sample rows.
  printf '#!/bin/sh\n[ "$1" = --demo ] || exit 3\nmkdir -p "$2/DB"\n' >"$prefix/zav-setup"
  printf '#!/bin/sh\nexit 0\n' >"$prefix/zav"
  chmod +x "$prefix/zav-setup" "$prefix/zav"
fi
EOF
chmod +x "$work/tree/run.sh" "$work/tree/scripts/install-deps" "$work/bin/cmake"

CMAKE_LOG="$work/cmake.log" PATH="$work/bin:$PATH" ZAV_HOME="$work/app" "$work/tree/run.sh"

installed=" zav_installed "
builds=0
while read -r -a args; do
  [ "${args[0]}" = --build ] || continue
  builds=$((builds + 1))
  targets=()
  taking=0
  for arg in "${args[@]:1}"; do
    if [ "$arg" = --target ]; then taking=1; continue; fi
    case "$arg" in --*) taking=0 ;; esac
    if [ "$taking" = 1 ]; then targets+=("$arg"); fi
  done
  if [ ${#targets[@]} -eq 0 ]; then
    echo "run.sh builds every target: cmake ${args[*]}" >&2
    exit 1
  fi
  for t in "${targets[@]}"; do
    case "$installed" in
      *" $t "*) ;;
      *) echo "run.sh builds $t, which it does not install" >&2; exit 1 ;;
    esac
  done
done <"$work/cmake.log"
if [ "$builds" -eq 0 ]; then
  echo "run.sh builds nothing" >&2
  exit 1
fi
[ -x "$work/app/zav" ] && [ -d "$work/app/DB" ] || { echo "run.sh did not install and set up" >&2; exit 1; }
echo "run.sh builds only what it installs"
