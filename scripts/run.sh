#!/usr/bin/env bash
# Fresh machine to running program: dependencies, the ward's build (Release, without tests,
# benchmarks or forced assertions, in build-ward/), its installation into the run directory, start.
#   bash scripts/run.sh [运行目录]      default: $CORVALEN_RUN_DIR, else ~/Corvalen
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd -P)
source "$checkout/scripts/rundir.sh"
run_dir=$(corvalen_run_dir "$checkout" "${1:-}")
cd "$checkout"
bash scripts/install-deps.sh
export BUILD_DIR=${WARD_BUILD_DIR:-build-ward}
bash scripts/build.sh -DCMAKE_BUILD_TYPE=Release -DCORVALEN_BUILD_TESTS=OFF -DCORVALEN_BUILD_BENCH=OFF \
  -DCORVALEN_ASSERTIONS=OFF
bash scripts/install.sh "$run_dir"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "没有图形显示：在虚拟显示 (Xvfb) 上启动。" >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$run_dir/corvalen"
fi
exec "$run_dir/corvalen"
