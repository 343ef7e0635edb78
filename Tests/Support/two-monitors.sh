#!/bin/sh
# Splits the X screen (1920 x 1080) into two RandR monitors, QMLEFT and QMRIGHT, then runs the
# command. The server must run with -noreset, or the monitors go with the last client.
set -e
xrandr --setmonitor QMLEFT 960/254x1080/286+0+0 none
xrandr --setmonitor QMRIGHT 960/254x1080/286+960+0 screen
exec "$@"
