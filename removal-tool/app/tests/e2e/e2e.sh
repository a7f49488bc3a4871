#!/usr/bin/env bash
# End-to-end tests of TessaryRemovalTool.exe: the real executable in a Wine prefix of its own,
# on an Xvfb of its own, driven by mouse clicks through the X server (xdotool).
#   e2e.sh prepare ROOT BUILD                   boots the template prefix the cases copy
#   e2e.sh CASE ROOT BUILD TOOL BROKEN_TOOL     runs one case
# Screenshots go to BUILD/removal-tool/app/e2e-screenshots/CASE-*.png.
set -euo pipefail
case_name=$1
root=$2
build=$3
tool=${4:-}
broken_tool=${5:-}

if [ "$case_name" = prepare ]; then
  "$root/scripts/wine-prefix" create "$build" app-e2e-template >/dev/null
  exit 0
fi

shots="$build/removal-tool/app/e2e-screenshots"
mkdir -p "$shots"
rm -f "$shots/$case_name"-*.png

. "$root/scripts/wine-env" "$build" "app-e2e-$case_name"
if [ -d "$WINE_ROOT" ]; then
  [ -f "$WINE_ROOT/.tessary-prefix" ] || { echo "e2e: $WINE_ROOT was not made here" >&2; exit 1; }
  WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
  rm -rf "$WINE_ROOT"
fi
cp -a "$build/app-e2e-template" "$WINE_ROOT"

pids=()
tool_pid=""
passed=0
# A passed case's prefix copy (1.3 GB) goes; a failed one's stays to be looked at.
finish() {
  WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$passed" = 1 ]; then
    WINEPREFIX="$WINEPREFIX" wineserver -w 2>/dev/null || true
    rm -rf "$WINE_ROOT"
  fi
}
trap finish EXIT

exec 3>"$WINE_ROOT/xvfb.display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp </dev/null >"$WINE_ROOT/xvfb.log" 2>&1 &
pids+=("$!")
exec 3>&-
for _ in $(seq 100); do [ -s "$WINE_ROOT/xvfb.display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$WINE_ROOT/xvfb.display")"
wineserver -f -p </dev/null >"$WINE_ROOT/wineserver.log" 2>&1 &
pids+=("$!")
"$root/scripts/wine-warmup"

drive="$WINEPREFIX/drive_c"
mkdir -p "$drive/fixtures" "$drive/Tessary Removal Tool"
cp -r "$build/fixtures/." "$drive/fixtures/"
cp "$tool" "$drive/Tessary Removal Tool/TessaryRemovalTool.exe"
[ -n "$broken_tool" ] && cp "$broken_tool" "$drive/Tessary Removal Tool/TessaryRemovalTool-broken-table.exe"
cd "$drive"
temp_dir=$(find "$drive/users" -mindepth 2 -maxdepth 2 -type d -name Temp ! -path '*/Public/*' | head -n 1)

fail() {
  echo "e2e $case_name: FAILED: $*" >&2
  shot failure || true
  exit 1
}
step() { echo "e2e $case_name: $*"; }

planter() { wine 'C:\fixtures\demo-planter.exe' "$@" </dev/null; }

# Starts the tool (extra arguments: environment assignments) and waits for its window.
start_tool() {
  local exe=${TOOL_EXE:-TessaryRemovalTool.exe}
  env "$@" wine "C:\\Tessary Removal Tool\\$exe" </dev/null >"$WINE_ROOT/tool.log" 2>&1 &
  tool_pid=$!
  pids+=("$tool_pid")
  main=""
  for _ in $(seq 150); do
    main=$(xdotool search --onlyvisible --name '^Tessary$' 2>/dev/null | head -n 1 || true)
    [ -n "$main" ] && break
    sleep 0.2
  done
  [ -n "$main" ] || fail "the main window did not appear"
  read_geometry "$main"
  MX=$GX MY=$GY MW=$GW MH=$GH
  # The first paint: the search button in its accent colour.
  wait_until 30 is_look "${FIND[@]}" enabled || fail "the main window was not painted"
  sleep 0.5
}
is_look() { [ "$(button_look "$1" "$2")" = "$3" ]; }

read_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  GX=$X GY=$Y GW=$WIDTH GH=$HEIGHT
}

tool_running() { kill -0 "$tool_pid" 2>/dev/null; }

# Waits up to $1 seconds for the tool to end; its exit status in tool_status.
wait_tool_end() {
  local waited=0
  while tool_running && [ "$waited" -lt $(($1 * 10)) ]; do sleep 0.1; waited=$((waited + 1)); done
  tool_running && return 1
  tool_status=0
  wait "$tool_pid" || tool_status=$?
  return 0
}

shot() { import -window root "$shots/$case_name-$1.png"; }

# Clicks at a point of the main window, then moves the pointer out of the way.
click_main() {
  xdotool mousemove --sync $((MX + $1)) $((MY + $2)) click 1
  sleep 0.2
  xdotool mousemove --sync $((MX + 440)) $((MY + 30))
}
click_at() {
  xdotool mousemove --sync "$1" "$2" click 1
  sleep 0.2
  xdotool mousemove --sync $((MX + 440)) $((MY + 30))
}

# The colour of a screen pixel as "R G B" (0-255).
pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -n 1
}

# A primary button at a point of the main window: "enabled" (the accent), "disabled" (its pale
# form) or "other".
button_look() {
  local r g b
  read -r r g b <<<"$(pixel $((MX + $1)) $((MY + $2)))"
  if [ "${r:-255}" -lt 110 ] && [ "${b:-0}" -gt 170 ]; then echo enabled
  elif [ "${r:-0}" -gt 140 ] && [ "${r:-0}" -lt 200 ] && [ "${b:-0}" -gt 190 ]; then echo disabled
  else echo other; fi
}

# Points in the main window (its page: 880 x 589 dip at 96 dpi).
FIND=(486 553)   # "FIND REFERENCES", near its left end
REMOVE=(682 553) # "REMOVE ALL", near its left end
CLOSE=(854 22)

wait_until() { # seconds command...
  local limit=$(($1 * 10)) n=0
  shift
  until "$@"; do
    n=$((n + 1))
    [ "$n" -lt "$limit" ] || return 1
    sleep 0.1
  done
}
looks() { [ "$(button_look "${FIND[@]}")" = "$1" ] && [ "$(button_look "${REMOVE[@]}")" = "$2" ]; }

# The popup over the main window: a visible window of the tool other than the main one.
find_popup() {
  popup=""
  local w
  for w in $(xdotool search --onlyvisible --pid "$(pgrep -f 'Tessary Removal Tool' | head -n 1)" 2>/dev/null) \
           $(xdotool search --onlyvisible --classname 'tessaryremovaltool' 2>/dev/null); do
    [ "$w" = "$main" ] && continue
    read_geometry "$w"
    if [ "$GW" -ge 200 ] && [ "$GW" -le 700 ] && [ "$GH" -ge 80 ] && [ "$GH" -lt 589 ]; then
      popup=$w PX=$GX PY=$GY PW=$GW PH=$GH
      return 0
    fi
  done
  return 1
}
popup_gone() { ! find_popup; }
# Buttons of a popup: two of 104 px side by side, or one in the middle.
click_popup_yes() { click_at $((PX + PW / 2 - 58)) $((PY + PH - 37)); }
click_popup_no() { click_at $((PX + PW / 2 + 58)) $((PY + PH - 37)); }
click_popup_close() { click_at $((PX + PW / 2)) $((PY + PH - 37)); }

logs_folders() { find "$temp_dir" -maxdepth 1 -type d -name '*_logs' | wc -l; }
logged() { cat "$temp_dir"/*_logs/*.txt 2>/dev/null | grep -c -- "$1" || true; }

search() {
  click_main "${FIND[@]}"
  wait_until 60 looks enabled enabled || fail "the search did not end with REMOVE ALL enabled"
}

case "$case_name" in
  search-and-remove)
    planter plant --seconds 600 || fail "planting"
    planter check-planted || fail "the traces are not all there"
    start_tool
    [ "$MW" -eq 880 ] && [ "$MH" -eq 589 ] || fail "window is ${MW}x${MH}, not 880x589"
    [ "$MX" -eq $(((1280 - 880) / 2)) ] && [ "$MY" -eq $(((1024 - 589) / 2)) ] || fail "window at $MX,$MY is not centred"
    shot main-start
    [ "$(button_look "${FIND[@]}")" = enabled ] || fail "FIND REFERENCES does not look enabled at start"
    [ "$(button_look "${REMOVE[@]}")" = disabled ] || fail "REMOVE ALL does not look disabled at start"
    search
    shot main-after-search
    planter check-planted || fail "the search changed the machine"
    click_main "${REMOVE[@]}"
    wait_until 180 looks enabled disabled || fail "the removal did not end with FIND REFERENCES enabled"
    shot main-after-removal
    planter check-removed || fail "the removal left traces or took a neighbour's"
    find_popup && fail "a popup appeared after a removal without failures"
    tool_running || fail "the tool ended"
    ;;

  failures)
    planter plant --failures --seconds 600 || fail "planting"
    start_tool
    search
    click_main "${REMOVE[@]}"
    wait_until 180 find_popup || fail "no restart popup after a removal with failures"
    sleep 1
    shot popup-restart
    click_popup_no
    wait_until 10 popup_gone || fail "the restart popup stayed after No"
    wait_until 10 looks enabled enabled || fail "the controls are not enabled after No"
    shot main-failures
    tool_running || fail "No ended the tool"
    planter check-failures || fail "the entries that refused deletion are gone"
    ;;

  close)
    start_tool
    click_main "${CLOSE[@]}"
    wait_until 10 find_popup || fail "the close button did not ask"
    sleep 1
    shot popup-exit
    # The system close of the popup ends it without a choice: the keys reach the tool.
    xdotool key alt+F4
    wait_until 10 popup_gone || fail "Alt+F4 did not close the exit popup"
    sleep 1
    tool_running || fail "Alt+F4 on the exit popup ended the tool"
    # The system close of the main window is swallowed.
    xdotool key alt+F4
    sleep 2
    tool_running || fail "Alt+F4 on the main window ended the tool"
    find_popup && fail "Alt+F4 on the main window opened a popup"
    click_main "${CLOSE[@]}"
    wait_until 10 find_popup || fail "the close button did not ask after Alt+F4"
    click_popup_no
    wait_until 10 popup_gone || fail "the exit popup stayed after No"
    tool_running || fail "No ended the tool"
    click_main "${CLOSE[@]}"
    wait_until 10 find_popup || fail "the close button did not ask the second time"
    click_popup_yes
    wait_tool_end 20 || fail "Yes did not end the tool"
    [ "$tool_status" -eq 0 ] || fail "the tool ended with $tool_status"
    ;;

  leave-during-removal)
    planter plant --seconds 600 || fail "planting"
    # The message application's uninstaller (the user's environment steers it) takes 30 s,
    # so the removal worker still runs when "Yes" is clicked.
    wine reg add 'HKCU\Environment' /v MESSAGE_UNINSTALLER_WAIT_MS /d 30000 /f </dev/null >/dev/null 2>&1 ||
      fail "setting the uninstaller's wait"
    start_tool
    search
    click_main "${REMOVE[@]}"
    sleep 0.5
    click_main "${CLOSE[@]}"
    wait_until 10 find_popup || fail "the close button did not ask while the removal runs"
    click_popup_yes
    wait_tool_end 30 || fail "the tool did not end while its removal worker ran"
    [ "$tool_status" -eq 0 ] || fail "the tool ended with $tool_status"
    [ "$(logged 'leaving while 1 worker(s) still run')" -ge 1 ] || fail "no worker was running when Yes was clicked"
    ;;

  no-window)
    # Without a display the main window cannot be made: a new server for a program without one.
    WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true
    WINEPREFIX="$WINEPREFIX" wineserver -w 2>/dev/null || true
    status=0
    env -u DISPLAY wine 'C:\Tessary Removal Tool\TessaryRemovalTool.exe' </dev/null >"$WINE_ROOT/tool.log" 2>&1 ||
      status=$?
    [ "$status" -eq 1 ] || fail "the tool ended with $status, not 1"
    [ "$(logged 'the main window cannot be created: CreateWindow fail')" -ge 1 ] || fail "the failure is not in the log"
    ;;

  uninstall-failure)
    # Every uninstall fails (1603); after the clean-up the retry fails for the second product.
    planter plant --twin --seconds 600 || fail "planting"
    start_tool TESSARY_FIXTURE_FAIL='*'
    search
    click_main "${REMOVE[@]}"
    wait_until 180 find_popup || fail "no error popup after a failed uninstall"
    sleep 1
    shot popup-error
    [ "$(logged 'the uninstall ended with 1603')" -ge 1 ] || fail "the installer's code is not in the log"
    click_popup_close
    wait_tool_end 20 || fail "closing the error popup did not end the tool"
    [ "$tool_status" -eq 0 ] || fail "the tool ended with $tool_status"
    ;;

  broken-table)
    TOOL_EXE=TessaryRemovalTool-broken-table.exe start_tool
    click_main "${FIND[@]}"
    wait_until 30 find_popup || fail "no error popup for a product table that cannot be read"
    sleep 1
    shot popup-error-search
    tool_running || fail "the tool ended"
    click_popup_close
    wait_until 10 popup_gone || fail "the error popup stayed"
    wait_until 10 looks enabled disabled || fail "the controls did not come back"
    tool_running || fail "the tool ended after the popup"
    ;;

  second-instance)
    start_tool
    before=$(logs_folders)
    first=$tool_pid
    start=$(date +%s)
    env wine 'C:\Tessary Removal Tool\TessaryRemovalTool.exe' </dev/null >/dev/null 2>&1 || fail "the second instance did not end with 0"
    [ $(($(date +%s) - start)) -le 10 ] || fail "the second instance took too long"
    [ "$(logs_folders)" -eq $((before + 1)) ] || fail "the second instance left $(($(logs_folders) - before)) logs folders"
    newest=$(ls -td "$temp_dir"/*_logs | head -n 1)
    [ -z "$(ls -A "$newest")" ] || fail "the second instance's logs folder is not empty"
    [ "$(xdotool search --onlyvisible --name '^Tessary$' | wc -l)" -eq 1 ] || fail "the second instance showed a window"
    kill -0 "$first" || fail "the first instance ended"
    ;;

  *)
    echo "e2e: unknown case $case_name" >&2
    exit 2
    ;;
esac
passed=1
step passed
