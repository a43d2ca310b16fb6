#!/usr/bin/env bash
# Checks the application menu entry that run.sh installs: it validates, it
# starts the program in its program folder (a folder with spaces, quotes and
# Danish letters here), and it speaks each of the program's five languages
# (Norwegian in both written forms) in its name, comment and search words.
#
#   checkdesktopentry.sh SOURCE_DIR
set -euo pipefail
cd "$1"
command -v desktop-file-validate >/dev/null \
    || { echo "desktop-file-validate is missing (Debian package desktop-file-utils)" >&2; exit 1; }

say() { :; }
# shellcheck source=scripts/desktop-entry.sh
. scripts/desktop-entry.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"
program="$work/Mine \"programmer\"/Møntsamling 100%"
mkdir -p "$program"
install_desktop_entry "$program"
entry="$XDG_DATA_HOME/applications/orvinta.desktop"

status=0
fail() { printf 'desktop entry: %s\n' "$*" >&2; status=1; }

desktop-file-validate "$entry" || fail "does not validate"
for key in GenericName Comment Keywords; do
    grep -q "^$key=." "$entry" || fail "no $key"
    for lang in da de nb nn sv; do
        grep -q "^$key\[$lang\]=." "$entry" || fail "no $key[$lang]"
    done
done
grep -qx 'Path=.*Møntsamling 100%' "$entry" || fail "Path is not the program folder"
grep -qx 'Exec="[^"]*Mine \\\\"programmer\\\\"/Møntsamling 100%%/orvinta"' "$entry" \
    || fail "Exec does not start the program: $(grep '^Exec=' "$entry")"
for size in 16 32 48 256; do
    [ -f "$XDG_DATA_HOME/icons/hicolor/${size}x${size}/apps/orvinta.png" ] || fail "no ${size}px icon"
done

uninstall_desktop_entry
[ ! -e "$entry" ] || fail "the entry is still there after uninstalling"
exit "$status"
