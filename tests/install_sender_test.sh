#!/usr/bin/env bash
# The installation puts a Sender.txt beside the program that names no office,
# and a later installation keeps the one the office wrote there.
#   install_sender_test.sh <build folder>
set -euo pipefail
build="$1"
app="$(mktemp -d)"
trap 'rm -rf "$app"' EXIT
install() { cmake --install "$build" --component zav_sender --prefix "$app" >/dev/null; }

install
[ -s "$app/Sender.txt" ] || { echo "no Sender.txt installed beside the program" >&2; exit 1; }
# Nothing of the demo office (its name, owner, mail domain, tax number).
if grep -qiE 'Berger|Südvorstadt|sv-berger|Steuernr|DE89' "$app/Sender.txt"; then
  echo "the installed Sender.txt names an office" >&2
  exit 1
fi
printf 'Kfz-Sachverständigenbüro Muster\nHauptstr. 1\n' >"$app/Sender.txt"
install
grep -qx 'Kfz-Sachverständigenbüro Muster' "$app/Sender.txt" || { echo "an installation replaced the office's Sender.txt" >&2; exit 1; }
echo "Sender.txt is installed naming no office and kept once the office wrote its own"
