#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application.
source "$(dirname "$0")/scripts/common.sh"

check_display || exit 1
install_missing "${BUILD_PACKAGES[@]}"
configure_and_build Vorrels_Standalone
exec "$BUILD_DIR/Vorrels_artefacts/$BUILD_TYPE/Standalone/Vorrels" "$@"
