#!/bin/sh
# Runs the command as a normal user, as a session's programs run: run as root (CI), it drops to
# uid and gid 65534 with a home of its own (removed after), and the X server's cookie copied to it,
# as a display manager hands one over. Run as anyone else it runs the command as it is.
if [ "$(id -u)" -ne 0 ]; then
  exec "$@"
fi
user=65534
if ! command -v setpriv >/dev/null 2>&1; then
  echo "setpriv is missing (util-linux)" >&2
  exit 1
fi
reachable() { setpriv --reuid "$user" --regid "$user" --clear-groups test -x "$1"; }
if ! reachable "$1" && [ "${CI:-}" = "true" ]; then
  # A CI checkout may sit in a folder only root may enter (a fresh temporary folder): other users
  # get leave to pass through the folders above the program (search only, not to list them).
  folder=$(dirname "$(readlink -f "$1")")
  while [ "$folder" != "/" ]; do
    if [ "$(( $(stat -c '%a' "$folder" | sed 's/.*\(.\)$/\1/') & 1 ))" -eq 0 ]; then
      echo "as-normal-user: letting other users pass through $folder" >&2
      chmod o+x "$folder"
    fi
    folder=$(dirname "$folder")
  done
fi
if ! reachable "$1"; then
  echo "uid $user cannot run $1: the folders above it must be open to other users" >&2
  exit 1
fi
session=$(mktemp -d) || exit 1
chmod 755 "$session"
mkdir -p "$session/home"
if [ -n "$XAUTHORITY" ] && [ -r "$XAUTHORITY" ]; then
  cp "$XAUTHORITY" "$session/xauthority"
  XAUTHORITY="$session/xauthority"
  export XAUTHORITY
fi
chown -R "$user:$user" "$session"
HOME="$session/home" USER=nobody LOGNAME=nobody setpriv --reuid "$user" --regid "$user" --clear-groups "$@"
status=$?
rm -rf "$session"
exit "$status"
