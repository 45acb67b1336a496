#!/usr/bin/env bash
# The layering check must refuse each kind of upward include, and pass a tree without one.
set -euo pipefail
check="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
passed=0; failed=0
expect() {  # expect OUTCOME FILE INCLUDE
  rm -rf "$tmp/src"; mkdir -p "$tmp/src/$(dirname "$2")"
  echo "#include \"$3\"" > "$tmp/src/$2"
  if "$check" "$tmp/src" >/dev/null; then got=pass; else got=fail; fi
  if [ "$got" = "$1" ]; then passed=$((passed+1)); else failed=$((failed+1)); echo "wrong: $2 including $3 gave $got"; fi
}
expect fail core/a.h app/mainwindow.h
expect fail core/a.cpp casefile/reportnumbers.h
expect fail platform/db/a.cpp core/session.h
expect fail platform/ui/a.h photos/picturedb.h
expect fail casefile/a.cpp app/startup.h
expect fail photos/a.cpp QtWidgets/QWidget
expect pass casefile/a.cpp core/session.h
expect pass app/a.cpp casefile/reportnumbers.h
expect pass core/a.cpp platform/db/table.h
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
