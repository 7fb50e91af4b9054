#!/usr/bin/env bash
# scripts/install.sh on a temporary clone of the checkout, with the programs of this build:
#  - the run directory (default ~/Corvalen) lies outside the checkout and survives `git clean -xfd`
#    and `rm -rf build*`; installing again adds nothing and keeps the ward's files;
#  - a run directory of the old layout in build/bin is moved out whole, and its old copy removed;
#  - a run directory inside the checkout is refused.
# usage: install_script_test.sh <source dir> <build dir>
set -euo pipefail
source_dir=$1
build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share"
mkdir -p "$HOME"
unset CORVALEN_RUN_DIR || true

failures=0
check() { # description, command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

clone="$scratch/checkout"
git clone -q "$source_dir" "$clone"
# The scripts under test are the working tree's, not only the last commit's: committed in the clone,
# so that its `git clean` keeps them as it keeps a checkout's own.
cp "$source_dir"/scripts/*.sh "$clone/scripts/"
git -C "$clone" add -A scripts
git -C "$clone" -c user.name=test -c user.email=test@localhost commit -qm "scripts under test" --allow-empty
export BUILD_DIR="$build_dir"

# 1. A fresh installation in the default place.
bash "$clone/scripts/install.sh" > "$scratch/first.log"
run_dir="$HOME/Corvalen"
check "the default run directory is ~/Corvalen" test -f "$run_dir/mbk.mdb"
check "the program is installed into it" test -x "$run_dir/corvalen"
check "the menu entry names it" grep -q "^Exec=\"$run_dir/corvalen\"" "$XDG_DATA_HOME/applications/corvalen.desktop"
check "the run directory is the ward account's only" test "$(stat -c %a "$run_dir")" = 700
check "so are its databases" test "$(stat -c %a "$run_dir/库.mdb")" = 600
echo "李明的入院记录" > "$run_dir/病历库/李明1001入院记录.ewd"
fingerprint() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
before=$(fingerprint "$run_dir")

# 2. The usual cures of a broken build never reach it.
mkdir -p "$clone/build/bin" "$clone/build-ward"
git -C "$clone" clean -xfdq
rm -rf "$clone"/build*
after=$(fingerprint "$run_dir")
check "git clean -xfd and rm -rf build* leave every file of the run directory" test "$before" = "$after"
bash "$clone/scripts/install.sh" > "$scratch/second.log"
check "installing again adds nothing" grep -q "已是完整安装" "$scratch/second.log"
check "and keeps the ward's record" grep -q "李明的入院记录" "$run_dir/病历库/李明1001入院记录.ewd"

# 3. An installation of the old layout in build/bin moves out, nothing lost.
old="$clone/build/bin"
mkdir -p "$old"
cp -a "$run_dir"/mbk.mdb "$run_dir"/库.mdb "$run_dir"/操作规范.mdb "$run_dir"/格式模板 "$run_dir"/病历库 "$old/"
mkdir -p "$old/病历模板/内科"
echo "王医生的模板" > "$old/病历模板/内科/常用.ewd"
cp "$run_dir/corvalen" "$old/corvalen"
new_run_dir="$scratch/病区"
CORVALEN_RUN_DIR="$new_run_dir" bash "$clone/scripts/install.sh" > "$scratch/move.log"
check "the old run directory's files are in the new one" \
  grep -q "王医生的模板" "$new_run_dir/病历模板/内科/常用.ewd"
check "its records too" grep -q "李明的入院记录" "$new_run_dir/病历库/李明1001入院记录.ewd"
check "the old copies are gone" test ! -e "$old/mbk.mdb" -a ! -e "$old/病历库"
check "the old program file stays where the build put it" test -x "$old/corvalen"

# 4. Two different copies of the ward's data are never merged.
mkdir -p "$old"
echo "另一份" > "$old/mbk.mdb"
check "a run directory that holds other data is not overwritten" \
  bash -c '! CORVALEN_RUN_DIR="$1" bash "$2/scripts/install.sh" >/dev/null 2>&1' _ "$new_run_dir" "$clone"
check "both copies stay" test "$(cat "$old/mbk.mdb")" = "另一份" -a -s "$new_run_dir/mbk.mdb"
rm "$old/mbk.mdb"

# 5. A run directory inside the checkout is refused before anything is made.
check "a run directory inside the checkout is refused" \
  bash -c '! bash "$1/scripts/install.sh" "$1/build/data" 2>/dev/null' _ "$clone"
check "and not made" test ! -e "$clone/build/data"

[ "$failures" -eq 0 ]
