#!/usr/bin/env bash
# Configures and builds one build folder: $BUILD_DIR (default build/), the programs in its bin/.
# Extra arguments go to the configure step. A build folder holds no ward data: the run directory
# is made by scripts/install.sh outside the checkout.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
