# Shared by the project's scripts: installs the Debian packages that are missing.
# shellcheck shell=bash

ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

KTD_BUILD_PACKAGES=(g++ cmake libsdl2-dev unifont hershey-fonts-data libpng-dev libgtest-dev libbenchmark-dev)
KTD_TEST_PACKAGES=(xvfb xfonts-base x11-utils xdotool imagemagick clang-14 libclang-rt-14-dev valgrind chromium
    desktop-file-utils appstream chromium-driver python3-selenium emscripten acl firefox-esr webkit2gtk-driver nodejs)
# Debian's npm is a package of its own; a nodejs that brings npm with it needs none.
command -v npm >/dev/null 2>&1 || KTD_TEST_PACKAGES+=(npm)

ktd_jobs() {
    local n
    n=$(nproc 2>/dev/null || echo 2)
    [ "$n" -gt 6 ] && n=6
    echo "$n"
}

# configure_and_build BUILD_DIR [CMAKE ARGS...]
configure_and_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@"
    cmake --build "$dir" -j"$(ktd_jobs)"
}
