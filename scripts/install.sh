#!/usr/bin/env bash
# Lays out the run directory beside the built program. Adds only what is missing: an existing
# ward's databases and documents are never overwritten.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
if [ -x "$BUILD_DIR/bin/corvalen-setup" ]; then
  "$BUILD_DIR/bin/corvalen-setup" "$BUILD_DIR/bin"
fi
