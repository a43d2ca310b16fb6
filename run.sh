#!/usr/bin/env bash
# Builds Orvinta, installs its program folder and starts it.
#
#   ./run.sh                    installs to $HOME/Orvinta
#   ORVINTA_HOME=DIR ./run.sh   installs to DIR
#   ./run.sh --uninstall-desktop
#                               takes the menu entry and icon out again
#
# Installing also puts Orvinta into the desktop's application menu (an entry
# and the program icon in the user's XDG data folder).
#
# On a fresh Debian 12 it first installs the packages it needs (as root, or
# through sudo). Installing again upgrades the program files; an existing
# Data/ folder - the collection - is never touched.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"

# shellcheck source=scripts/debian-packages.sh
. scripts/debian-packages.sh
# shellcheck source=scripts/desktop-entry.sh
. scripts/desktop-entry.sh
PROGRAMS=(orvinta setupnotice orvinta-mkdata)

say() { printf 'run.sh: %s\n' "$*"; }
die() { printf 'run.sh: %s\n' "$*" >&2; exit 1; }

if [ "${1:-}" = "--uninstall-desktop" ]; then
    uninstall_desktop_entry
    exit 0
fi

# The built program file of that name, wherever its target puts it.
built_program() {
    find build -type f -name "$1" -perm -u+x -not -path '*/CMakeFiles/*' -print -quit
}

install_packages

say "building (Release) in build/"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORVINTA_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"

HOME_DIR=${ORVINTA_HOME:-$HOME/Orvinta}
mkdir -p "$HOME_DIR"
HOME_DIR=$(cd "$HOME_DIR" && pwd)

say "installing the program folder $HOME_DIR"
cmake --install build --prefix "$HOME_DIR" >/dev/null
# Programs whose targets have no install rule of their own, or a different one.
for program in "${PROGRAMS[@]}"; do
    built=$(built_program "$program")
    if [ -n "$built" ] && ! cmp -s "$built" "$HOME_DIR/$program"; then
        install -m 755 "$built" "$HOME_DIR/$program"
    fi
done
# Language files beside the program, help pages in Help/, the installation
# notice text in the working folder.
while IFS= read -r -d '' file; do
    install -m 644 "$file" "$HOME_DIR/"
done < <(find resources -type f \( -name '*.lng' -o -name 'Installation.txt' \) -print0 2>/dev/null)
if [ -d resources/Help ]; then
    mkdir -p "$HOME_DIR/Help"
    cp -R resources/Help/. "$HOME_DIR/Help/"
    # What the menu pictures show is for the check of the pages, not for readers.
    rm -f "$HOME_DIR"/Help/*/img/menus.txt
fi

# A new user gets an empty collection; an existing one is left as it is.
if [ ! -e "$HOME_DIR/Data" ]; then
    "$HOME_DIR/orvinta-mkdata" "$HOME_DIR/Data"
fi

[ -x "$HOME_DIR/orvinta" ] || die "the program orvinta was not built, so there is nothing to start (installed in $HOME_DIR)"

install_desktop_entry "$HOME_DIR"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    die "Orvinta is installed in $HOME_DIR, but it needs a graphical session to run and none was found" \
        "(neither DISPLAY nor WAYLAND_DISPLAY is set). Start it from a desktop session with: cd \"$HOME_DIR\" && ./orvinta"
fi

cd "$HOME_DIR"
exec ./orvinta
