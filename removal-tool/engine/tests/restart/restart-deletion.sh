#!/usr/bin/env bash
# Removal, restart, check: in a Wine prefix of this test's own (BUILD_DIR/wine-restart), whose
# server is ended and booted again between the two phases so that the deletions scheduled
# for the next start are carried out.
#   restart-deletion.sh SOURCE_DIR BUILD_DIR TEST_EXE
set -euo pipefail
source_dir=$1 build=$2 exe=$3
"$source_dir/scripts/wine-prefix" create "$build" wine-restart >/dev/null
. "$source_dir/scripts/wine-env" "$build" wine-restart
cleanup() { wineserver -k 2>/dev/null || true; }
trap cleanup EXIT
cp -r "$build/fixtures/." "$WINEPREFIX/drive_c/fixtures/"
cd "$WINEPREFIX/drive_c"
"$source_dir/scripts/wine-warmup"

wine "$exe" --gtest_also_run_disabled_tests --gtest_filter='RestartDeletion.DISABLED_RemovalSchedulesAccessDeniedEntries'
wineserver -w
wineboot </dev/null >/dev/null 2>&1
"$source_dir/scripts/wine-warmup"
wine "$exe" --gtest_also_run_disabled_tests --gtest_filter='RestartDeletion.DISABLED_AfterRestart'
