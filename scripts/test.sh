#!/usr/bin/env bash
# Fresh machine to every test run: dependencies, the test build (build/, its own folder, with the
# tests, the benchmarks and the program's assertions), then CTest. It touches no run directory.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export BUILD_DIR=${BUILD_DIR:-build}
bash scripts/build.sh -DCORVALEN_BUILD_TESTS=ON -DCORVALEN_BUILD_BENCH=ON -DCORVALEN_ASSERTIONS=ON
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(nproc)" --timeout 600
