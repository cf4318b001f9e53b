# Sourced by the scripts that need an X server of their own. start_xvfb WORK_DIR starts Xvfb on a
# free display number, which Xvfb reports once it accepts connections, and sets xvfb_pid and
# xvfb_display; it returns non-zero (Xvfb's output is in WORK_DIR/xvfb.log) when none came up.
# -noreset: without it the server resets when its last client leaves, and a client connecting then fails.
start_xvfb() {
  local work=$1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || return 1
  xvfb_display=":$(head -n1 "$work/display")"
}
