#!/usr/bin/env bash
# A document the program makes opens in a word processor on a machine that
# scripts/install-deps set up (run.sh and test.sh run it first):
#  1. install-deps, with and without --tests, asks apt for LibreOffice Writer,
#     desktop-file-utils and what xdg-open needs to tell a file's type (xdg-utils,
#     file), never for the window-less Writer, which conflicts with them, and
#     writes nothing into the user's home;
#  2. on this machine, after the install step, the desktop names an
#     application for .docx files that a user without settings of their own
#     gets, and its program is installed.
#   install_deps_test.sh <source folder>
set -euo pipefail
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
docx=application/vnd.openxmlformats-officedocument.wordprocessingml.document

# 1. Against stand-ins: no package counts as installed, apt-get notes what it is asked for.
mkdir -p "$work/bin" "$work/home"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
printf '#!/bin/sh\n[ "$1" = update ] || printf "%%s\\n" "$@" >>"$APT_LOG"\n' >"$work/bin/apt-get"
chmod +x "$work/bin/dpkg-query" "$work/bin/sudo" "$work/bin/apt-get"
for args in "" --tests; do
  log="$work/apt${args}.log"
  : >"$log"
  # shellcheck disable=SC2086
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" APT_LOG="$log" PATH="$work/bin:$PATH" \
    "$src/scripts/install-deps" $args >/dev/null
  for wanted in libreoffice-writer desktop-file-utils xdg-utils file; do
    grep -qxF "$wanted" "$log" || { echo "install-deps${args:+ $args} does not install $wanted" >&2; exit 1; }
  done
  if grep -q -- '-nogui$' "$log"; then
    echo "install-deps${args:+ $args} installs $(grep -- '-nogui$' "$log"), which conflicts with libreoffice-writer" >&2
    exit 1
  fi
done
if [ -n "$(ls -A "$work/home")" ]; then
  echo "install-deps wrote into the user's home: $(ls -A "$work/home")" >&2
  exit 1
fi

# 2. This machine, as the install step left it.
for p in libreoffice-writer desktop-file-utils xdg-utils file; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    echo "$p is not installed: run scripts/install-deps first" >&2
    exit 1
  fi
done
app="$(env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CURRENT_DESKTOP HOME="$work/home" xdg-mime query default "$docx")"
if [ -z "$app" ]; then
  echo "no application opens $docx" >&2
  exit 1
fi
desktop=""
IFS=: read -r -a dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for d in "${dirs[@]}"; do
  if [ -f "$d/applications/$app" ]; then desktop="$d/applications/$app"; break; fi
done
[ -n "$desktop" ] || { echo "$app, the application for $docx, has no desktop file" >&2; exit 1; }
program="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop" | head -n 1)"
command -v "$program" >/dev/null || { echo "$app runs $program, which is not installed" >&2; exit 1; }
echo "$docx opens with $app ($program)"
