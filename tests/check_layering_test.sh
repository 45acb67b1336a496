#!/usr/bin/env bash
# The layering check must refuse each kind of upward include, a subsystem include from a page of
# app/ (but for the linking files it lists), a widget include in a logic file whatever its name,
# subsystems that include each other in a circle, and SQLite's own API outside platform/db; and pass
# a tree without one.
set -euo pipefail
check="$1"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
passed=0; failed=0
expect() {  # expect OUTCOME FILE INCLUDE [FILE INCLUDE ...]
  local outcome="$1" what=""; shift
  rm -rf "$tmp/src"
  while [ $# -gt 0 ]; do
    mkdir -p "$tmp/src/$(dirname "$1")"
    echo "#include \"$2\"" >> "$tmp/src/$1"
    what="$what $1 including $2;"; shift 2
  done
  judge "$outcome" "$what"
}
expect_line() {  # expect_line OUTCOME FILE LINE: FILE holds the one line of code LINE
  rm -rf "$tmp/src"
  mkdir -p "$tmp/src/$(dirname "$2")"
  echo "$3" > "$tmp/src/$2"
  judge "$1" " $2 holding $3;"
}
judge() {  # judge OUTCOME WHAT: runs the check on the tree made
  if "$check" "$tmp/src" >/dev/null; then got=pass; else got=fail; fi
  if [ "$got" = "$1" ]; then passed=$((passed+1)); else failed=$((failed+1)); echo "wrong:$2 gave $got"; fi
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
# A logic file is checked whatever its name says; only the listed widget files and the page kinds are not.
expect fail documents/photopages.cpp QLabel
expect fail documents/archivepages.h QtWidgets/QLabel
expect fail billing/bookingsview.cpp QTableView
expect fail billing/newpages.cpp QWidget
expect pass documents/documentpages.cpp QLabel
expect pass billing/bankbookingspage.cpp QTableView
expect pass casefile/reportrowdelegate.h QStyledItemDelegate
expect pass documents/photopages.cpp QImage
# Includes between subsystems must not go round.
expect fail billing/a.cpp casefile/b.h casefile/c.cpp billing/d.h
expect fail billing/a.cpp documents/b.h documents/c.cpp mail/d.h mail/e.cpp billing/f.h
expect pass billing/a.cpp documents/b.h documents/c.cpp casefile/d.h billing/e.cpp casefile/f.h
# SQLite's header, handles, calls and constants stay in platform/db; elsewhere a Statement reads.
expect fail billing/a.cpp sqlite3.h
expect fail app/a.cpp platform/db/sqlitehandle.h
expect_line fail core/a.h "sqlite3_stmt* raw(const Statement& st);"
expect_line fail calcimport/a.cpp "    if (sqlite3_column_type(st, 0) == SQLITE_NULL)"
expect_line fail billing/a.cpp "    case SQLITE_INTEGER:"
expect pass platform/db/a.cpp sqlite3.h
expect_line pass platform/db/a.cpp "    return sqlite3_column_int64(st, 0);"
expect pass billing/a.cpp platform/db/statement.h
expect_line pass core/a.cpp "    db.addDatabase(QStringLiteral(\"QSQLITE\")); // QSQLITE_BUSY_TIMEOUT, sqlite_master"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
