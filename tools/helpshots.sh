#!/usr/bin/env bash
# Makes the pictures of the help pages again: the program on the demo
# collection, in each of the five languages, photographed tab by tab and menu
# by menu in a private X display. Run it from anywhere in the source tree
# whenever the window changes:
#
#   tools/helpshots.sh [BUILD_DIR]        (BUILD_DIR defaults to build-dev)
#
# BUILD_DIR must be configured already; the script builds the targets orvinta,
# orvinta-mkdata and orvinta-helpmenus in it. The pictures go to
# resources/Help/<folder>/img/, and the sizes the pages give them follow the
# pictures. Beside them, img/menus.txt says which menu items each menu picture
# shows (as orvinta-helpmenus reads them from the program) with the pictures'
# SHA-256 sums; ctest's check_helppages fails when the program's menus no
# longer match it, so a new or renamed menu item asks for this script.
#
# Needs the Debian packages xvfb openbox xdotool x11-utils imagemagick sqlite3
# pngquant optipng perl.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
ROOT=$(pwd)
BUILD=${1:-build-dev}

say() { printf 'helpshots: %s\n' "$*"; }
die() { printf 'helpshots: %s\n' "$*" >&2; exit 1; }

for tool in Xvfb openbox xdotool xwininfo import identify sqlite3 pngquant optipng perl sha256sum; do
    command -v "$tool" >/dev/null || die "$tool is missing (see the packages named at the top of this script)"
done
[ -f "$BUILD/CMakeCache.txt" ] || die "$BUILD is not a configured build folder"

say "building orvinta, orvinta-mkdata and orvinta-helpmenus in $BUILD"
cmake --build "$BUILD" -j2 --target orvinta orvinta-mkdata orvinta-helpmenus >/dev/null
built() { find "$BUILD" -type f -name "$1" -perm -u+x -not -path '*/CMakeFiles/*' -print -quit; }
PROGRAM=$(built orvinta)
MKDATA=$(built orvinta-mkdata)
MENUS=$(built orvinta-helpmenus)
if [ -z "$PROGRAM" ] || [ -z "$MKDATA" ] || [ -z "$MENUS" ]; then die "the programs were not built"; fi

WORK=$(mktemp -d)
PIDS=()
stop_all() {
    local pid
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    PIDS=()
}
trap 'stop_all; rm -rf "$WORK"' EXIT

# Full window pictures are scaled to this width; menus and the tool bar keep
# their real size so their texts stay sharp.
WIDTH=820

# Sends keys to the program, one by one, and lets it redraw.
keys() {
    xdotool key --delay 150 "$@"
    sleep 0.8
}

# Clicks at a point of the main window's inside area, then takes the mouse
# away so that no tooltip is in the picture.
click_at() {
    xdotool mousemove --window "$WIN" "$1" "$2" click 1
    sleep 0.3
    xdotool mousemove 2 2
    sleep 0.8
}

# The main window with its frame.
shot_window() {
    import -window "$WIN" -frame -resize "${WIDTH}x" "$OUT/$1.png"
}

# A part of the screen, given relative to the top left corner of the main
# window's inside area (menus are windows of their own, so they are taken
# from the screen).
shot_area() { # name width height [left top]
    import -window root -crop "$2x$3+$((AREA_X + ${4:-0}))+$((AREA_Y + ${5:-0}))" +repage "$OUT/$1.png"
}

# The upper part of the main window, scaled like the whole window.
shot_window_top() { # name height
    import -window root -crop "1024x$2+${AREA_X}+${AREA_Y}" +repage -resize "${WIDTH}x" "$OUT/$1.png"
}

# The menu bar with the menus open on it: from the top left corner of the
# main window's inside area to 8 pixels beyond the menus' right and bottom
# edges, whatever their number of items.
shot_menus() { # name
    local right=0 bottom=0 id X Y WIDTH HEIGHT SCREEN WINDOW
    for id in $(xdotool search --onlyvisible --class orvinta 2>/dev/null); do
        [ "$id" = "$WIN" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$id")"
        # Only what hangs below the menu bar: the open menus.
        ((Y > AREA_Y)) || continue
        ((X + WIDTH > right)) && right=$((X + WIDTH))
        ((Y + HEIGHT > bottom)) && bottom=$((Y + HEIGHT))
    done
    ((right > 0)) || die "no open menu for $1"
    import -window root -crop "$((right - AREA_X + 8))x$((bottom - AREA_Y + 8))+${AREA_X}+${AREA_Y}" +repage \
        "$OUT/$1.png"
}

# Opens the n-th menu of the menu bar (0 = the first) from the keyboard.
open_menu() {
    local i
    keys alt
    for ((i = 0; i < $1; i++)); do keys Right; done
    keys Down
}

close_menus() { keys Escape Escape Escape; }

shoot_language() { # help folder, language index
    local folder=$1 index=$2
    local home="$WORK/$folder"
    OUT="$ROOT/resources/Help/$folder/img"
    mkdir -p "$home" "$OUT" "$WORK/run-$folder"
    chmod 700 "$WORK/run-$folder"
    install -m 755 "$PROGRAM" "$home/orvinta"
    cp "$ROOT"/resources/lang/*.lng "$home/"
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$WORK/run-$folder" "$MKDATA" --demo "$home/Data" >/dev/null
    sqlite3 "$home/Data/Config.DB" "UPDATE Config SET Sprog = $index, H_Main = 768, W_Main = 1024"

    # A display of its own, a window manager that draws frames, the program.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
    PIDS+=($!)
    local tries=0
    until [ -s "$WORK/display" ]; do
        sleep 0.2
        ((++tries < 50)) || die "Xvfb did not start"
    done
    DISPLAY=":$(head -n1 "$WORK/display")"
    export DISPLAY
    : >"$WORK/display"
    openbox >/dev/null 2>&1 &
    PIDS+=($!)
    sleep 0.5
    (cd "$home" && XDG_RUNTIME_DIR="$WORK/run-$folder" exec ./orvinta) >"$WORK/$folder.log" 2>&1 &
    PIDS+=($!)

    WIN=""
    tries=0
    until [ -n "$WIN" ]; do
        sleep 0.5
        WIN=$(xdotool search --onlyvisible --name '^Orvinta$' 2>/dev/null | head -n1 || true)
        if ((++tries >= 40)); then
            cat "$WORK/$folder.log" >&2
            die "the main window did not appear"
        fi
    done
    sleep 1.5
    xdotool windowactivate --sync "$WIN"
    xdotool mousemove 2 2
    sleep 0.8

    # Where the inside area of the window lies on the screen.
    AREA_X=$(xwininfo -id "$WIN" | sed -n 's/.*Absolute upper-left X: *//p')
    AREA_Y=$(xwininfo -id "$WIN" | sed -n 's/.*Absolute upper-left Y: *//p')

    say "$folder: tabs"
    shot_window countries
    keys ctrl+Tab
    shot_window records
    keys ctrl+Tab
    shot_window overview
    # The tool bar and the search row, at full size.
    shot_area toolbar 340 62 0 19
    keys ctrl+Tab
    shot_window misc

    say "$folder: sorting by year and searching"
    keys ctrl+shift+Tab
    # The third button of the tool bar: sort by year. It puts the typing
    # position into the search box.
    click_at 90 33
    xdotool type --delay 150 1914
    sleep 1
    shot_window_top search 320

    say "$folder: menus"
    xdotool mousemove --window "$WIN" 500 500 click 1
    xdotool mousemove 2 2
    sleep 0.5
    # The pictures and the menus they show: see orvinta-helpmenus.
    open_menu 0
    keys Right
    shot_menus menu-functions
    close_menus
    open_menu 1
    shot_menus menu-language
    close_menus
    open_menu 2
    shot_menus menu-selection
    close_menus
    open_menu 3
    shot_menus menu-help
    close_menus

    say "$folder: statistics"
    # "Statistik…" is the last item of the first menu.
    open_menu 0
    keys Up Return
    sleep 2
    local stats
    stats=$(xdotool getactivewindow)
    [ "$stats" != "$WIN" ] || die "the statistics window did not appear"
    xdotool mousemove 2 2
    sleep 0.5
    import -window "$stats" -frame -resize "${WIDTH}x" "$OUT/statistics.png"

    stop_all
}

# The tool bar's pictures and the program icon, shared by all languages.
mkdir -p resources/Help/img
for icon in globe regent calendar flask sheets printer door; do
    cp "resources/icons/$icon-32.png" resources/Help/img/
done
cp resources/icons/coins-48.png resources/Help/img/

shoot_language Dansk -1
shoot_language Engelsk 0
shoot_language Norsk 1
shoot_language Svensk 2
shoot_language Tysk 3

say "making the pictures small"
for png in resources/Help/*/img/*.png resources/Help/img/*.png; do
    pngquant --force --skip-if-larger --quality=70-95 --strip --output "$png" -- "$png" || true
done
optipng -quiet -o2 -strip all resources/Help/*/img/*.png resources/Help/img/*.png

for folder in Dansk Engelsk Norsk Svensk Tysk; do
    img="resources/Help/$folder/img"
    # The sizes the page gives its pictures: the pictures' own.
    for png in "$img"/*.png; do
        read -r w h < <(identify -format '%w %h\n' "$png")
        NAME=$(basename "$png") W=$w H=$h perl -0pi -e \
            's{(<img src="img/\Q$ENV{NAME}\E" )width="\d+" height="\d+"}{$1width="$ENV{W}" height="$ENV{H}"}g' \
            "resources/Help/$folder/index.html"
    done
    # What the menu pictures show, for check_helppages.
    {
        cat <<'NOTE'
# The menus in the menu pictures of this folder, item by item, as tools/helpshots.sh
# took them, and the pictures' SHA-256 sums. ctest's check_helppages compares them with
# the program's menus: when they differ, run tools/helpshots.sh again.
NOTE
        QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$WORK/run-$folder" "$MENUS" resources/lang "$folder" \
            | grep -v '^named: '
        for png in "$img"/menu-*.png; do
            printf 'sha256 %s %s\n' "$(basename "$png")" "$(sha256sum "$png" | cut -d' ' -f1)"
        done
    } >"$img/menus.txt"
done
say "done: $(du -ch resources/Help/*/img/*.png | tail -n1 | cut -f1) of pictures in resources/Help/*/img"
