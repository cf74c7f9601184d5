# Shell functions for running the program on a private Xvfb display; sourced
# by scripts/screenshot.sh and tests/e2e/run_program.sh.
#
# The caller sets $work (a temporary folder) and, for cleanup, keeps the pids
# in xvfb_pid and program_pid.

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
# come up; its log is $work/xvfb.log.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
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

# Starts PROGRAM on that display with the xcb platform, in a session of its
# own so that cleaning up can end it together with anything it started. (A
# background job of a script is never a process group leader, so setsid does
# not fork and program_pid is the program's own.) Its output goes to
# $work/program.log.
start_program() {
  mkdir -p -m 700 "$work/runtime"
  setsid env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
    "$1" >"$work/program.log" 2>&1 &
  program_pid=$!
}
