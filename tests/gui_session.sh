# Sourced by the test scripts that start the real program on an X server of their own. Makes the
# scratch folder `work` and, on exit, ends the program (`app_pid`) and the X server (`xvfb_pid`) and
# removes the folder.
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Starts Xvfb on a free display number, which Xvfb reports once it accepts connections, and sets
# xvfb_pid and xvfb_display; returns non-zero (Xvfb's output is in $work/xvfb.log) when none came up.
# -noreset: without it the server resets when its last client leaves, and a client connecting then fails.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || return 1
  xvfb_display=":$(head -n1 "$work/display")"
}
