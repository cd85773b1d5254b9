# Sourced, not run: start_xvfb starts an Xvfb display of its own and exports DISPLAY.
# -displayfd lets Xvfb pick a free display number itself and write it once it accepts
# connections, so that several callers never race for one number. Sets xvfb_pid (the
# caller stops it); returns 1 when no display came up within ten seconds. The display
# inherits no descriptor but its own standard streams and the number's pipe.
start_xvfb() {
  local ready number
  ready=$(mktemp) || return 1
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" 8>&- 9>&- \
    </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$ready" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  number=$(tr -dc 0-9 <"$ready")
  rm -f "$ready"
  [ -n "$number" ] || return 1
  export DISPLAY=":$number"
}
