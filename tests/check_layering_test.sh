#!/usr/bin/env bash
# The layering check must refuse each kind of upward include and a subsystem include from a page of
# app/ (but for the linking files it lists), and pass a tree without one.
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
# A page of app/ that includes a subsystem belongs in that subsystem; only the listed linking files may.
expect fail app/billingpage.cpp billing/reportfee.h
expect fail app/newpanel.h casefile/customers.h
expect fail app/notewindow.cpp mail/mailsend.h
expect pass app/pagewiring.cpp billing/billingpages.h
expect pass app/mainwindow.cpp casefile/casefilepages.h
expect pass app/residualvaluepage.cpp photos/residualphotos.h
expect pass app/startup.cpp casefile/reportnumbers.h
expect pass casefile/customerlistpage.cpp casefile/customers.h
expect pass billing/billingpages.cpp QtWidgets/QWidget
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
