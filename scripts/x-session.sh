# Shell functions for running the program on a private Xvfb display with
# serial ports that are pseudo-terminals; sourced by scripts/screenshot.sh
# and tests/e2e/run_program.sh.
#
# The caller sets $work (a temporary folder) and, for cleanup, keeps the pids
# in xvfb_pid, ports_pid and program_pid.

x_session_scripts=$(dirname "$(realpath -- "${BASH_SOURCE[0]}")")

# True while the process exists and is not a zombie.
running() {
  local state
  kill -0 "$1" 2>/dev/null || return 1
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
  [ "$state" != Z ]
}

# Ends a process we started: TERM, then KILL if it lingers. With "group",
# the whole process group that the process leads gets the signals.
stop() {
  local pid=$1 target=$1
  [ -n "$pid" ] || return 0
  [ "${2:-}" = group ] && target=-$pid
  kill -TERM -- "$target" 2>/dev/null
  for _ in $(seq 20); do
    running "$pid" || break
    sleep 0.1
  done
  kill -KILL -- "$target" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# Starts Xvfb on a free display (it picks the number and writes it to fd 3
# once it is ready for clients) and exports DISPLAY. Fails when it does not
# come up; its log is $work/xvfb.log. -noreset: otherwise the server starts
# over each time its last client leaves and refuses whoever connects then.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    running "$xvfb_pid" || break
    sleep 0.1
  done
  local display
  display=$(tr -dc 0-9 <"$work/display")
  [ -n "$display" ] || return 1
  export DISPLAY=:$display
}

# Makes the device folder $work/dev that holds nothing but links NAME...
# (com3, ttyS0, ...) to pseudo-terminals; what the program sends on NAME
# lands in $work/received/NAME. Fails when the ports are not ready within
# 10 s; the log is $work/ports.log.
start_ports() {
  python3 "$x_session_scripts/pty_ports.py" "$work/dev" "$work/received" "$@" \
    >"$work/ports.out" 2>"$work/ports.log" &
  ports_pid=$!
  for _ in $(seq 100); do
    grep -qx ready "$work/ports.out" 2>/dev/null && return 0
    running "$ports_pid" || return 1
    sleep 0.1
  done
  return 1
}

# Starts PROGRAM [ARG...] on that display with the xcb platform and the
# device folder $work/dev, in a session of its own so that cleaning up can
# end it together with anything it started. (A background job of a script
# is never a process group leader, so setsid does not fork and program_pid
# is the program's own.) Its output goes to $work/program.log. Qt's own
# file dialog and plain widget sizes, whatever the caller's desktop uses.
# Both D-Bus buses point at nothing (unless the caller names buses of its own
# in BUS_ADDRESS_FOR_PROGRAM): no bus daemon gets started for it that could
# outlive the run, and nothing reaches the desktop or logind.
start_program() {
  mkdir -p -m 700 "$work/runtime"
  setsid env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u FLASH_FIRMWARE_DEVICE_DIR \
    -u QT_QPA_PLATFORMTHEME -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS \
    QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
    DBUS_SESSION_BUS_ADDRESS="${BUS_ADDRESS_FOR_PROGRAM:-unix:path=$work/no-session-bus}" \
    DBUS_SYSTEM_BUS_ADDRESS="${BUS_ADDRESS_FOR_PROGRAM:-unix:path=$work/no-system-bus}" \
    "$1" --device-dir "$work/dev" "${@:2}" >"$work/program.log" 2>&1 &
  program_pid=$!
}

# Waits up to TIMEOUT seconds for a visible window named exactly CAPTION and
# sets $window to it. Fails early when the program ends first.
wait_for_window() {
  local caption=$1 timeout=$2 search_pid
  window=
  timeout "$timeout" xdotool search --sync --onlyvisible --name "^${caption}\$" >"$work/windows" 2>/dev/null &
  search_pid=$!
  while running "$search_pid"; do
    if ! running "$program_pid"; then
      stop "$search_pid"
      return 1
    fi
    sleep 0.1
  done
  wait "$search_pid" || return 1
  window=$(head -n 1 "$work/windows")
  [ -n "$window" ]
}
