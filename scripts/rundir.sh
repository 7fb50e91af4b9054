# Sourced by run.sh and install.sh. The ward's run directory: the first argument, else
# $CORVALEN_RUN_DIR, else ~/Corvalen. It must lie outside the checkout, where rebuilding,
# `rm -rf build*` and `git clean -xfd` never reach it.
corvalen_run_dir() {
  local checkout=$1 given=${2:-${CORVALEN_RUN_DIR:-$HOME/Corvalen}}
  local dir
  dir=$(realpath -m -- "$given")
  case "$dir/" in
    "$checkout"/*)
      echo "运行目录 $dir 在源代码文件夹 $checkout 里面：重新编译或 git clean 会删掉病区的数据。" >&2
      echo "请换一个源代码文件夹以外的运行目录（默认 ~/Corvalen）。" >&2
      return 1 ;;
  esac
  printf '%s\n' "$dir"
}
