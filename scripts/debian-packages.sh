# The Debian packages Orvinta needs to build, test and run, and a function that
# installs those that are missing (as root, or through sudo). Sourced by
# run.sh and test.sh; `say` and `die` come from the script that sources it.

PACKAGES=(
    build-essential cmake
    qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins libgl1-mesa-dev
    qt6-charts-dev qt6-svg-dev  # the statistics window's charts and their SVG files
    libsqlite3-dev libbenchmark-dev zlib1g-dev
    clang libclang-rt-14-dev  # the sanitizer build and the fuzz targets of .ci/run
    fonts-liberation2
    poppler-utils
    desktop-file-utils  # the check of the application menu entry
    qt6-translations-l10n
    xvfb openbox
    python3  # scripts/layer-check.py reads the CMake files
    dpkg-dev lintian appstream  # the Debian package: dpkg-shlibdeps, and the checks of .ci/run
)

install_packages() {
    local missing=() pkg
    for pkg in "${PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null 2>&1 \
            || die "these Debian packages are missing and installing them needs root: ${missing[*]}"
        sudo=(sudo)
    fi
    say "installing ${missing[*]}"
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}
