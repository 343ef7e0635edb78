#!/bin/sh
# Runs the command with openbox managing the X server of $DISPLAY, and ends openbox after it.
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
tries=0
# Ready once it has listed the windows already there (its client list, empty or not): a window
# mapped after its check window shows but before that is lost.
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" \
  && xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q "window id"; do
  tries=$((tries + 1))
  [ "$tries" -gt 200 ] && break
  sleep 0.05
done
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
