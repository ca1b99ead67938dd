# The Debian packages the program, its build and its tests need, and a helper that installs
# those that are missing. Sourced by the other scripts; the one place that lists packages.

# Building and running (libpng: segdraw-render's pictures).
BUILD_PACKAGES=(cmake make g++ qt6-base-dev libgl-dev fonts-dejavu-core libpng-dev)
# Running on a desktop: Wayland as well as X11.
RUN_PACKAGES=(qt6-wayland)
# Running every test and benchmark: the window in a real X server driven over Xlib, with a
# session manager of the tests' own (libSM) and a session bus of their own (D-Bus), and under a
# headless Weston, the installed desktop entry checked, the fuzz targets built with clang's
# libFuzzer, and device nodes for segdraw-render's output made in a mount namespace of the tests'
# own (unshare, mount).
TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb python3-xlib libsm-dev libice-dev dbus-daemon
    dbus-bin weston qt6-wayland desktop-file-utils clang libclang-rt-dev util-linux mount)

# Making the Debian package (scripts/package), and checking it.
PACKAGE_PACKAGES=(dpkg-dev file)
PACKAGE_CHECK_PACKAGES=(lintian appstream)

# The tools bench/compare times beside segdraw.
COMPARE_PACKAGES=(gnuplot-nox imagemagick python3-cairo)

install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}
