#!/usr/bin/env bash
# Builds the Debian package from an already built tree (its own install rules, the helper
# component's too; CI's tree, not the release one scripts/package builds) and checks its control
# fields, its file list, its maintainer scripts and the paths its installed files name.
#   debian-package-test.sh CPACK BUILD-DIR WORK-DIR
set -euo pipefail

cpack="$1"
build="$(cd "$2" && pwd)"
work="$3"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
"$cpack" --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
packages=("$work"/quaymark_*.deb)
if [ "${#packages[@]}" -ne 1 ] || [ ! -f "${packages[0]}" ]; then
  echo "FAIL: cpack made no single quaymark_*.deb in the work folder" >&2
  ls -l "$work" >&2
  exit 1
fi
deb="${packages[0]}"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quaymark ] || fail "Package is '$(field Package)'"
[ -n "$(field Version)" ] || fail "no Version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends="$(field Depends)"
[ -n "$depends" ] || fail "Depends is empty"
for library in libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends does not name $library: $depends"
done
# The toolkit's Wayland plugin is loaded at run time: no library dependency names it.
grep -Eq "(^|, )qt6-wayland( |,|$)" <<<"$(field Recommends)" || fail "Recommends does not name qt6-wayland: $(field Recommends)"
[ "$(basename "$deb")" = "quaymark_$(field Version)_$(field Architecture).deb" ] || fail "file name $(basename "$deb")"

# The file list: every entry below ./usr, none below /usr/local, all root's, none writable by others.
dpkg-deb -c "$deb" >"$work/contents"
sed -E 's/^([^ ]+ +){5}//; s/ -> .*$//; s|/$||' "$work/contents" >"$work/paths"
for path in \
  ./usr/bin/Quaymark ./usr/bin/quaymark-defaults \
  ./usr/lib/quaymark/libQuaymarkMediaProbe.so ./usr/libexec/quaymark/QuaymarkMediaProbeTool \
  ./usr/libexec/quaymark/QuaymarkAppTrashHelper \
  ./usr/share/quaymark/Localization/en.json ./usr/share/quaymark/Localization/zh-Hans.json ./usr/share/quaymark/LucideIcons.json \
  ./usr/share/applications/quaymark.desktop ./usr/share/icons/hicolor/scalable/apps/quaymark.svg \
  ./usr/lib/systemd/system/quaymark-trash-helper.socket ./usr/lib/systemd/system/quaymark-trash-helper.service \
  ./usr/share/polkit-1/actions/com.quaymark.Quaymark.trash-helper.policy \
  ./usr/share/polkit-1/actions/org.quaymark.app-lock.policy; do
  grep -qxF "$path" "$work/paths" || fail "the package lacks $path"
done
{ grep -v -E '^\.(/usr(/.*)?)?$' "$work/paths" || true; } | sed 's/^/  /' >"$work/outside"
[ ! -s "$work/outside" ] || fail "entries outside /usr: $(cat "$work/outside")"
! grep -q '^\./usr/local\(/\|$\)' "$work/paths" || fail "entries under /usr/local"
! grep -qF "$build" "$work/paths" || fail "an entry names the build folder"
! grep -q '_CPack_Packages\|/build/' "$work/paths" || fail "an entry names a build path"
awk '$2 != "root/root" {print "  " $6 " " $2}' "$work/contents" >"$work/owners"
[ ! -s "$work/owners" ] || fail "entries not root's: $(cat "$work/owners")"
awk 'substr($1, 6, 1) == "w" || substr($1, 9, 1) == "w" {print "  " $1 " " $6}' "$work/contents" >"$work/writable"
[ ! -s "$work/writable" ] || fail "entries others may write to: $(cat "$work/writable")"
for program in ./usr/bin/Quaymark ./usr/libexec/quaymark/QuaymarkAppTrashHelper; do
  grep -E " $program\$" "$work/contents" | grep -q '^-rwxr-xr-x' || fail "$program is not -rwxr-xr-x"
done

# What the installed files name: the installed paths, never the build or staging folders.
mkdir -p "$work/root"
dpkg-deb -x "$deb" "$work/root"
grep -qxF 'Exec="/usr/bin/Quaymark"' "$work/root/usr/share/applications/quaymark.desktop" \
  || fail "the desktop entry does not start /usr/bin/Quaymark: $(grep '^Exec' "$work/root/usr/share/applications/quaymark.desktop")"
grep -qxF 'ExecStart=/usr/libexec/quaymark/QuaymarkAppTrashHelper' "$work/root/usr/lib/systemd/system/quaymark-trash-helper.service" \
  || fail "the helper's service does not start the installed helper"
! grep -rqF "$build" "$work/root" || fail "installed files name the build folder: $(grep -rlF "$build" "$work/root")"
! grep -rqF "$work" "$work/root" || fail "installed files name the staging folder"

# The maintainer scripts enable nothing; a removal disables the socket.
mkdir -p "$work/control"
dpkg-deb -e "$deb" "$work/control"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] || fail "no $script"
done
! grep -v '^[[:space:]]*#' "$work/control/postinst" | grep -Eq 'systemctl[^#]*(enable|start)|deb-systemd' \
  || fail "postinst enables or starts a unit"
grep -q 'rm -f /etc/systemd/system/sockets.target.wants/quaymark-trash-helper.socket' "$work/control/prerm" \
  || fail "prerm does not disable the socket"
[ ! -e "$work/control/conffiles" ] || [ ! -s "$work/control/conffiles" ] || fail "the package has conffiles: $(cat "$work/control/conffiles")"

# Debian's own checks: no error and no warning (lintian, from scripts/bootstrap).
if command -v lintian >/dev/null 2>&1; then
  lintian --no-cfg --display-level ">=warning" --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
  if grep -Eq '^[EW]: ' "$work/lintian.log"; then
    fail "lintian reports errors or warnings:
$(grep -E '^[EW]: ' "$work/lintian.log")"
  fi
else
  fail "lintian is not installed (scripts/bootstrap installs it)"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed for $(basename "$deb")" >&2
  exit 1
fi
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes; Depends: $depends"
rm -rf "$work"
