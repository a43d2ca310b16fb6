# shellcheck shell=bash
# Puts Orvinta into the desktop's application menu for the present user, and
# takes it out again. Sourced by run.sh; `say` comes from the script that
# sources it.
#
#   install_desktop_entry PROGRAM_FOLDER   the menu entry and the program icon
#   uninstall_desktop_entry                removes both (the program folder and
#                                          its Data/ stay as they are)
#
# The entry goes to $XDG_DATA_HOME/applications (default ~/.local/share), the
# icon, a stack of gold coins at 16, 32, 48 and 256 pixels, to
# $XDG_DATA_HOME/icons/hicolor/NxN/apps. The entry starts the program in its
# program folder, where it finds its data and language files; started from the
# menu while it runs already, the new copy hands over to the running one.

DESKTOP_ID=orvinta
DESKTOP_ICON_SIZES=(16 32 48 256)

desktop_data_home() {
    printf '%s' "${XDG_DATA_HOME:-$HOME/.local/share}"
}

# A path as one argument of the Exec key: in double quotes, with ", `, $ and \
# escaped by a backslash, then every backslash doubled for the key's value and
# every % doubled for the field codes.
desktop_exec_quote() {
    local s=$1
    s=${s//\\/\\\\}
    s=${s//\"/\\\"}
    s=${s//\`/\\\`}
    s=${s//\$/\\\$}
    s=${s//\\/\\\\}
    s=${s//%/%%}
    printf '"%s"' "$s"
}

# A path as the value of a string key (Path): backslashes doubled.
desktop_string() {
    printf '%s' "${1//\\/\\\\}"
}

# Refreshes the desktop's caches of icons and entries when it has the tools.
desktop_refresh() {
    local data_home=$1
    if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$data_home/icons/hicolor/index.theme" ]; then
        gtk-update-icon-cache -q -t -f "$data_home/icons/hicolor" >/dev/null 2>&1 || true
    fi
    if command -v update-desktop-database >/dev/null 2>&1; then
        update-desktop-database -q "$data_home/applications" >/dev/null 2>&1 || true
    fi
}

install_desktop_entry() {
    local program_dir=$1 data_home size icon_dir entry
    data_home=$(desktop_data_home)
    for size in "${DESKTOP_ICON_SIZES[@]}"; do
        icon_dir="$data_home/icons/hicolor/${size}x${size}/apps"
        mkdir -p "$icon_dir"
        install -m 644 "resources/icons/coins-$size.png" "$icon_dir/$DESKTOP_ID.png"
    done
    mkdir -p "$data_home/applications"
    entry="$data_home/applications/$DESKTOP_ID.desktop"
    {
        printf '[Desktop Entry]\n'
        printf 'Type=Application\n'
        printf 'Version=1.4\n'
        printf 'Name=Orvinta\n'
        printf 'GenericName=Coin Collection\n'
        printf 'GenericName[da]=Møntsamling\n'
        printf 'GenericName[de]=Münzsammlung\n'
        printf 'GenericName[nb]=Myntsamling\n'
        printf 'GenericName[nn]=Myntsamling\n'
        printf 'GenericName[sv]=Myntsamling\n'
        printf 'Comment=Catalogue your coin collection\n'
        printf 'Comment[da]=Registrér din møntsamling\n'
        printf 'Comment[de]=Ihre Münzsammlung verzeichnen\n'
        printf 'Comment[nb]=Registrer myntsamlingen din\n'
        printf 'Comment[nn]=Registrer myntsamlinga di\n'
        printf 'Comment[sv]=Registrera din myntsamling\n'
        printf 'Exec=%s\n' "$(desktop_exec_quote "$program_dir/orvinta")"
        printf 'TryExec=%s\n' "$(desktop_string "$program_dir/orvinta")"
        printf 'Path=%s\n' "$(desktop_string "$program_dir")"
        printf 'Icon=%s\n' "$DESKTOP_ID"
        printf 'Terminal=false\n'
        printf 'StartupNotify=true\n'
        printf 'StartupWMClass=orvinta\n'
        printf 'Categories=Office;Database;\n'
        printf 'Keywords=coins;coin collection;numismatics;collection;catalogue;\n'
        printf 'Keywords[da]=mønter;møntsamling;numismatik;samling;katalog;\n'
        printf 'Keywords[de]=Münzen;Münzsammlung;Numismatik;Sammlung;Katalog;\n'
        printf 'Keywords[nb]=mynter;myntsamling;numismatikk;samling;katalog;\n'
        printf 'Keywords[nn]=myntar;myntsamling;numismatikk;samling;katalog;\n'
        printf 'Keywords[sv]=mynt;myntsamling;numismatik;samling;katalog;\n'
    } >"$entry.tmp"
    chmod 644 "$entry.tmp"
    mv -f "$entry.tmp" "$entry"
    desktop_refresh "$data_home"
    say "Orvinta is in the application menu ($entry); ./run.sh --uninstall-desktop takes it out"
}

uninstall_desktop_entry() {
    local data_home size
    data_home=$(desktop_data_home)
    rm -f "$data_home/applications/$DESKTOP_ID.desktop"
    for size in "${DESKTOP_ICON_SIZES[@]}"; do
        rm -f "$data_home/icons/hicolor/${size}x${size}/apps/$DESKTOP_ID.png"
    done
    desktop_refresh "$data_home"
    say "Orvinta's menu entry and icon are removed; the program folder is left as it is"
}
