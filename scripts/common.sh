# Shared by run.sh and test.sh: install what is missing, configure and build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VORRELS_BUILD_DIR:-$ROOT/build}"
BUILD_TYPE="${VORRELS_BUILD_TYPE:-Release}"

# What building and running the application need.
BUILD_PACKAGES=(
    cmake g++ ninja-build
    # JUCE 7.0.5 (its modules, CMake config and juceaide); its CMake config needs pkg-config.
    juce-modules-source pkg-config
    # Headers JUCE's modules and our desktop code include on Linux.
    libasound2-dev libfreetype-dev libpng-dev libjpeg62-turbo-dev zlib1g-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libxcursor-dev
    # The XML reader (expat); the system face for characters the embedded typefaces lack (fontconfig).
    libexpat1-dev libfontconfig-dev
    # What the running application uses: the desktop's folder opener, and faces for names in scripts the
    # embedded typefaces lack (Cyrillic and Greek, and CJK, small).
    xdg-utils fonts-dejavu-core fonts-droid-fallback
)

# What testing adds.
TEST_PACKAGES=(
    libgtest-dev python3 ccache
    # A display of the tests' own, a window manager, and real X input and screen reads (xdotool, xprop,
    # xwininfo, xwd).
    xvfb xauth openbox xdotool x11-utils x11-apps
    # The clipboard set to any bytes for the paste tests.
    xclip
    # The XML reader's fuzz target: libFuzzer and the sanitizers come with clang; libxml2 is the reference
    # reader it is held against.
    clang libclang-rt-14-dev libxml2-dev
    # The benchmarks (bench/, built by hand).
    libbenchmark-dev
)

# Says why the application could not open its window, before minutes of installing and building: DISPLAY
# unset, or naming a display where nothing listens. Only what can be told without X tools is checked here
# (a local display's socket, a remote one's port); the application itself checks the rest when it starts.
check_display() {
    local display="${DISPLAY:-}"
    if [ -z "${DISPLAY+set}" ]; then
        echo "Vorrels needs an X display to open its window, and DISPLAY is not set." >&2
        return 1
    elif [ -z "$display" ]; then
        echo "Vorrels needs an X display to open its window, and DISPLAY is empty." >&2
        return 1
    fi
    local shown
    shown="$(printf '%q' "$display")"
    local host="${display%%:*}" rest="${display#*:}"
    local number="${rest%%.*}"
    if [ "$display" = "$host" ] || ! [[ "$number" =~ ^[0-9]+$ ]]; then
        return 0 # not a form we read (an XWayland or ssh one is): the application tells
    fi
    if [ -z "$host" ] || [ "$host" = unix ]; then
        local socket="/tmp/.X11-unix/X$number"
        # A filesystem socket, or the abstract one the server may hold alone.
        if [ -S "$socket" ] || grep -qE " @?$socket\$" /proc/net/unix 2>/dev/null; then
            return 0
        fi
    elif timeout 5 bash -c 'exec 3<>"/dev/tcp/$1/$2"' check "$host" "$((6000 + number))" 2>/dev/null; then
        return 0
    fi
    echo "Vorrels cannot open the X display $shown that DISPLAY names: no X server listens there." >&2
    return 1
}

# Installs the given packages that are missing.
install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

configure_and_build() {
    local targets=("$@")
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" \
        ${VORRELS_CMAKE_ARGS:-} >/dev/null
    local jobs
    jobs="${VORRELS_JOBS:-$(nproc)}"
    cmake --build "$BUILD_DIR" --parallel "$jobs" ${targets[@]:+--target "${targets[@]}"}
}

# The XML reader's fuzz target: juce_core and the reader only, built by clang with libFuzzer and the
# sanitizers in a build folder of its own ($BUILD_DIR/fuzz), where the test suite looks for it.
build_fuzz_target() {
    local dir="$BUILD_DIR/fuzz"
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORRELS_BUILD_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build "$dir" --parallel "${VORRELS_JOBS:-$(nproc)}"
}

# The application built with AddressSanitizer and UndefinedBehaviorSanitizer (g++, our own sources still
# under -Werror) into $BUILD_DIR/asan, where the Standalone tests of that build look for it. test.sh builds it
# unless VORRELS_SANITIZED_APP=0: a second whole build of JUCE.
build_sanitized_app() {
    local dir="$BUILD_DIR/asan"
    local flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORRELS_BUILD_TESTS=OFF \
        -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
    cmake --build "$dir" --parallel "${VORRELS_JOBS:-$(nproc)}" --target Vorrels_Standalone
}

# Starts a virtual display when none is set (tests that paint or open windows need one).
ensure_display() {
    if [ -n "${DISPLAY:-}" ]; then
        return
    fi
    local n=99
    while [ -e "/tmp/.X${n}-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    XVFB_PID=$!
    trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
    export DISPLAY=":$n"
    for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X${n}" ] && break
        sleep 0.1
    done
}
