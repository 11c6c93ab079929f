#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
source "$(dirname "$0")/scripts/common.sh"

install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure_and_build VorrelsTests Vorrels_Standalone
build_fuzz_target
if [ "${VORRELS_SANITIZED_APP:-1}" != 0 ]; then
    build_sanitized_app
fi
ensure_display

# Folders the tests make are writable by their owner alone, whatever the caller's umask: as root, the
# application refuses to go through a folder others may write to.
umask 022

# Tests write settings and presets under a private home, never the user's.
TEST_HOME="$(mktemp -d)"
trap 'kill "${XVFB_PID:-}" 2>/dev/null || true; rm -rf "$TEST_HOME"' EXIT

cd "$BUILD_DIR"
HOME="$TEST_HOME" ctest --output-on-failure --parallel "$(nproc)" --timeout 900 "$@"
