#!/usr/bin/env bash
# Checks a built orvinta_<version>_amd64.deb without installing it:
#
#   packaging/check-deb.sh build-deb/orvinta_1.0.0_amd64.deb
#
#  - its files (dpkg-deb --contents) against the layout of
#    cmake/Packaging.cmake, and its version against the project's;
#  - lintian (no error), the menu entry (desktop-file-validate), the software
#    centre's metainfo (appstreamcli validate --pedantic, without the network),
#    the manual pages against the data tool's --help;
#  - the programs unpacked (dpkg-deb -x) into a scratch folder and run there
#    with a private HOME and XDG_RUNTIME_DIR: --version of both, then the
#    window under the offscreen platform, which must open a collection it
#    makes in ~/.local/share/Orvinta (the program folder is not the user's),
#    and orvinta-mkdata check on that collection.
#
# Needs dpkg-dev, lintian, appstream and desktop-file-utils
# (scripts/debian-packages.sh lists them).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

say() { printf 'check-deb.sh: %s\n' "$*"; }
die() { printf 'check-deb.sh: %s\n' "$*" >&2; exit 1; }

[ $# -eq 1 ] || die "usage: packaging/check-deb.sh PACKAGE.deb"
deb=$(realpath "$1")
[ -f "$deb" ] || die "no package $1"

version=$(sed -n 's/^project(Orvinta VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || die "the project's version was not found in CMakeLists.txt"

work=$(realpath "$(mktemp -d)")
pid=
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# --- The package's fields and files -----------------------------------------
say "fields of $(basename "$deb")"
dpkg-deb --info "$deb" | sed 's/^/  /'
[ "$(dpkg-deb --field "$deb" Package)" = orvinta ] || die "the package is not named orvinta"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || die "the package's version is not the project's $version"
[ "$(dpkg-deb --field "$deb" Architecture)" = amd64 ] || die "the package is not for amd64"
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6widgets6 libsqlite3-0 libc6 qt6-image-formats-plugins fonts-liberation2; do
    [[ "$depends" == *"$lib"* ]] || die "Depends lacks $lib: $depends"
done
[ "$(basename "$deb")" = "orvinta_${version}_amd64.deb" ] || die "the file is not named orvinta_${version}_amd64.deb"

dpkg-deb --contents "$deb" >"$work/contents"
say "$(wc -l <"$work/contents") entries; the programs and the links:"
grep -E '/usr/(bin|lib/orvinta)/[^/]+( -> .*)?$' "$work/contents" | sed 's/^/  /'
paths=$(awk '{ p = $6; sub(/^\./, "", p); sub(/\/$/, "", p); if (p == "") p = "/"
                print p ($7 == "->" ? " -> " $8 : "") }' "$work/contents")
expect() {
    grep -qxF -- "$1" <<<"$paths" || die "the package lacks $1"
}
for file in orvinta orvinta-mkdata setupnotice English.lng Norsk.lng Svensk.lng Deutsch.lng Installation.txt; do
    expect "/usr/lib/orvinta/$file"
done
for language in Dansk Engelsk Norsk Svensk Tysk; do
    expect "/usr/lib/orvinta/Help/$language/index.html"
    expect "/usr/lib/orvinta/Help/$language/img/overview.png"
done
expect "/usr/bin/orvinta -> ../lib/orvinta/orvinta"
expect "/usr/bin/orvinta-mkdata -> ../lib/orvinta/orvinta-mkdata"
expect /usr/share/applications/orvinta.desktop
expect /usr/share/metainfo/dk.morvane.orvinta.metainfo.xml
for size in 16 32 48 256; do
    expect "/usr/share/icons/hicolor/${size}x${size}/apps/orvinta.png"
done
expect /usr/share/man/man1/orvinta.1.gz
expect /usr/share/man/man1/orvinta-mkdata.1.gz
expect /usr/share/doc/orvinta/copyright
expect /usr/share/doc/orvinta/changelog.gz
if grep -E '/(Data|Backup)/|/menus\.txt$|^/usr/lib/orvinta/Data$' <<<"$paths"; then
    die "the package holds a collection, backups or the help pages' menu lists"
fi
if grep -vE '^/usr/(bin|lib/orvinta|share/(applications|metainfo|icons/hicolor|man/man1|doc/orvinta))(/|$)' <<<"$paths" \
    | grep -vxE '/|/usr|/usr/lib|/usr/share|/usr/share/doc|/usr/share/icons|/usr/share/man'; then
    die "the package has files outside its layout (above)"
fi

# --- lintian, the menu entry, the metainfo, the manual pages -----------------
say "lintian"
lintian --fail-on error --info "$deb" | sed 's/^/  /' || die "lintian reports an error"

dpkg-deb -x "$deb" "$work/root"
root=$work/root
say "desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/orvinta.desktop"
say "appstreamcli validate --pedantic"
appstreamcli validate --pedantic --no-net "$root/usr/share/metainfo/dk.morvane.orvinta.metainfo.xml"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/dk.morvane.orvinta.metainfo.xml" \
    || die "the metainfo lists no release $version"
zgrep -q "^orvinta ($version)" "$root/usr/share/doc/orvinta/changelog.gz" || die "the changelog is not of $version"

say "the manual pages against --help"
zcat "$root/usr/share/man/man1/orvinta-mkdata.1.gz" | sed 's/\\-/-/g' >"$work/mkdata.1"
zcat "$root/usr/share/man/man1/orvinta.1.gz" | sed 's/\\-/-/g' >"$work/orvinta.1"
check_words() { # PAGE HELP_TEXT: every option and command of the help in the page
    local page=$1 word
    for word in $(grep -oE -- '--[a-z][a-z-]*' <<<"$2" | sort -u); do
        grep -qF -- "$word" "$page" || die "$(basename "$page") lacks $word"
    done
}
mkdata_help=$("$root/usr/bin/orvinta-mkdata" --help)
check_words "$work/mkdata.1" "$mkdata_help"
for command in $(sed -n 's/^ *orvinta-mkdata \([a-z][a-z]*\) .*/\1/p' <<<"$mkdata_help" | sort -u); do
    grep -qE "^\.BI? $command( |$)" "$work/mkdata.1" || die "orvinta-mkdata.1 lacks the command $command"
done
for status in 0 1 2 3; do
    grep -q "^\.B $status$" "$work/mkdata.1" || die "orvinta-mkdata.1 lacks the exit status $status"
    grep -qE "(: |; )$status " <<<"$mkdata_help" || die "orvinta-mkdata --help lacks the exit status $status"
done
check_words "$work/orvinta.1" "$("$root/usr/bin/orvinta" --help)"

# --- The programs from the unpacked tree -------------------------------------
home=$work/home
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
# In the private home as the working folder, with the base folders of the
# desktop at their defaults below it.
private=(env -C "$home" -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u DISPLAY -u WAYLAND_DISPLAY
    HOME="$home" XDG_RUNTIME_DIR="$work/run")
run() { "${private[@]}" "$@"; }
# Whether process $1 holds file $2 open.
holds_open() {
    local fd
    for fd in /proc/"$1"/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null)" = "$2" ] && return 0
    done
    return 1
}
say "--version"
[ "$(run "$root/usr/bin/orvinta" --version)" = "Orvinta $version" ] || die "orvinta --version is not $version"
[ "$(run "$root/usr/bin/orvinta-mkdata" --version)" = "orvinta-mkdata $version" ] \
    || die "orvinta-mkdata --version is not $version"

say "the window, offscreen, from $root/usr/bin/orvinta"
data=$home/.local/share/Orvinta/Data
# (Started without the function, so that $! is the program itself.)
"${private[@]}" QT_QPA_PLATFORM=offscreen "$root/usr/bin/orvinta" >"$work/orvinta.log" 2>&1 &
pid=$!
# The window holds the table files of its collection open; the first-run
# hint then waits for an answer, so the program is ended from outside.
for _ in $(seq 1 600); do
    holds_open "$pid" "$data/MontReg.DB" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if ! holds_open "$pid" "$data/MontReg.DB"; then
    cat "$work/orvinta.log" >&2
    die "orvinta did not open a collection in $data"
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=
ls -l "$data" | sed 's/^/  /'
[ ! -e "$root/usr/lib/orvinta/Data" ] || die "orvinta made a collection in its program folder"
[ ! -e "$home/Data" ] || die "orvinta made a collection in its working folder"

say "orvinta-mkdata check on the collection it made"
run "$root/usr/bin/orvinta-mkdata" check "$data"
say "the package is fine"
