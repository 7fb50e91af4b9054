#!/usr/bin/env bash
# Fresh machine to running program: dependencies, build, installation, start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
bash scripts/install.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "没有图形显示：在虚拟显示 (Xvfb) 上启动。" >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/corvalen
fi
exec build/bin/corvalen
