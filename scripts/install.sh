#!/usr/bin/env bash
# Installs the program of $BUILD_DIR (default build-ward/) into the ward's run directory and lays
# out, or completes, its data with the installed setup tool:
#   bash scripts/install.sh [运行目录]   default: $CORVALEN_RUN_DIR, else ~/Corvalen
# Only the program files are replaced; the setup adds only what is missing, so a ward's databases
# and documents are never overwritten. A run directory of an older version in build/bin of this
# checkout is moved here first, file by file, checked, before its old copy is removed.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd -P)
source "$checkout/scripts/rundir.sh"
run_dir=$(corvalen_run_dir "$checkout" "${1:-}")
cd "$checkout"
BUILD_DIR=${BUILD_DIR:-build-ward}
old_run_dir=${OLD_RUN_DIR:-$checkout/build/bin}

# A program of this computer that holds the run directory's lock (or runs from the old place).
program_running() {
  local lock="$1/corvalen.lock" pid=""
  if [ -f "$lock" ]; then
    read -r pid < "$lock" || true
    if [ -n "$pid" ] && [ -r "/proc/$pid/comm" ]; then
      case "$(cat "/proc/$pid/comm")" in corvalen|corvalen-setup) return 0 ;; esac
    fi
  fi
  local exe
  for exe in /proc/[0-9]*/exe; do
    [ "$(readlink "$exe" 2>/dev/null)" = "$1/corvalen" ] && return 0
  done
  return 1
}

move_old_run_directory() {
  local old=$1 item conflict=0
  local items=()
  while IFS= read -r -d '' item; do
    item=${item#"$old"/}
    # The program files and the logs stay; everything else is the ward's.
    case "$item" in corvalen|corvalen-setup|corvalen.lock|*.log|*.log.old) ;; *) items+=("$item") ;; esac
  done < <(find "$old" -mindepth 1 -maxdepth 1 -print0)
  [ "${#items[@]}" -gt 0 ] || return 0
  if program_running "$old"; then
    echo "旧的运行目录 $old 里的程序正在运行：请先退出程序，再执行一次。" >&2
    exit 1
  fi
  echo "把旧的运行目录 $old 移到 $run_dir ……"
  mkdir -p "$run_dir"
  for item in "${items[@]}"; do
    if [ -e "$run_dir/$item" ] && ! diff -rq "$old/$item" "$run_dir/$item" >/dev/null 2>&1; then
      echo "  $item 在两处都有而内容不同：$old/$item 和 $run_dir/$item" >&2
      conflict=1
    fi
  done
  if [ "$conflict" -ne 0 ]; then
    echo "两处都有病区的数据，什么也没有移动。请确定用哪一份（另一份先改名保存），再执行一次。" >&2
    exit 1
  fi
  for item in "${items[@]}"; do
    [ -e "$run_dir/$item" ] && continue
    local part="$run_dir/.$item.moving"
    rm -rf "$part"
    cp -a "$old/$item" "$part"
    diff -rq "$old/$item" "$part" >/dev/null
    mv "$part" "$run_dir/$item"
  done
  # Every item is now in the run directory, checked: the old copies go, so nobody works on them.
  for item in "${items[@]}"; do
    rm -rf "${old:?}/$item"
  done
  echo "  已移动 ${#items[@]} 项。"
}

# Only a folder that holds a ward's databases or records was a run directory; a test build's bin/
# holds the programs alone.
if { [ -e "$old_run_dir/mbk.mdb" ] || [ -e "$old_run_dir/库.mdb" ] || [ -d "$old_run_dir/病历库" ]; } \
   && [ "$(realpath -m "$old_run_dir")" != "$run_dir" ]; then
  move_old_run_directory "$old_run_dir"
fi

if program_running "$run_dir"; then
  echo "运行目录 $run_dir 里的程序正在运行：请先退出程序，再更新。" >&2
  exit 1
fi
cmake --install "$BUILD_DIR" --prefix "$run_dir"
"$run_dir/corvalen-setup" "$run_dir"

# The menu entry of the desktop, naming this installation.
applications=${XDG_DATA_HOME:-$HOME/.local/share}/applications
mkdir -p "$applications"
cp "$run_dir/share/applications/corvalen.desktop" "$applications/corvalen.desktop"
echo "运行目录：$run_dir"
