#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one of them for a given time:
#
#   bash fuzz/run.sh TARGET SECONDS [libFuzzer options...]
#   bash fuzz/run.sh --replay [TARGET...]
#
# TARGET is fuzz_convert, fuzz_convert_file, fuzz_config, fuzz_fm_check,
# fuzz_fm_render, fuzz_fm_wav, fuzz_convert_check or fuzz_compare. A run starts from the seeds in
# fuzz/seeds/ and the regression inputs in fuzz/regressions/, and keeps what
# it finds new in $BUILD_DIR/corpus/TARGET, so later runs go on from there.
# Any crash, leak, timeout (10 s per input) or sanitizer report stops the run
# with a non-zero status and leaves the input in $BUILD_DIR/artifacts/TARGET/.
# --replay runs every regression input once. BUILD_DIR defaults to build-fuzz
# at the top of the tree.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
top=$(pwd)
build=${BUILD_DIR:-$top/build-fuzz}
all_targets=(fuzz_convert fuzz_convert_file fuzz_config fuzz_fm_check fuzz_fm_render fuzz_fm_wav fuzz_convert_check fuzz_compare)

usage() {
  echo "usage: $0 TARGET SECONDS [libFuzzer options...] | $0 --replay [TARGET...]" >&2
  echo "targets: ${all_targets[*]}" >&2
  exit 2
}

build_targets() {
  if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DOSTREL_FUZZ=ON -DOSTREL_TESTS=OFF -DOSTREL_WERROR=ON >/dev/null
  fi
  cmake --build "$build" --target "$@" -j 2 >/dev/null
}

# Seeds and regression inputs of a target: fuzz_convert -> convert; both
# conversion targets start from the same SMF seeds, both .fm targets from the
# same images; fuzz_convert_check has its own, the SMF seeds behind switches
# and configuration rows.
inputs_of() {
  local name=${1#fuzz_}
  name=${name%_file}
  [ "$name" = fm_render ] && name=fm_check
  [ "$name" = fm_wav ] && name=fm_wav
  [ "$name" = compare ] && name=convert
  for dir in "fuzz/seeds/$name" "fuzz/regressions/$1"; do
    [ -d "$dir" ] && echo "$top/$dir"
  done
}

options_of() {
  local options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
  case $1 in
    fuzz_convert | fuzz_convert_file | fuzz_compare) options+=(-dict="$top/fuzz/smf.dict" -max_len=65536) ;;
    fuzz_convert_check)
      # Its inputs hold configuration rows and an input file: both dictionaries.
      cat "$top/fuzz/smf.dict" "$top/fuzz/config.dict" >"$build/convert_check.dict"
      options+=(-dict="$build/convert_check.dict" -max_len=65536) ;;
    fuzz_config) options+=(-dict="$top/fuzz/config.dict" -max_len=65536) ;;
    fuzz_fm_check | fuzz_fm_render) options+=(-max_len=65536) ;;
    # A render takes milliseconds: shorter inputs keep the runs many.
    fuzz_fm_wav) options+=(-max_len=8192) ;;
  esac
  echo "${options[@]}"
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

[ "$#" -ge 1 ] || usage

if [ "$1" = "--replay" ]; then
  shift
  targets=("$@")
  [ "${#targets[@]}" -gt 0 ] || targets=("${all_targets[@]}")
  build_targets "${targets[@]}"
  for target in "${targets[@]}"; do
    dir=$top/fuzz/regressions/$target
    files=()
    [ -d "$dir" ] && mapfile -t files < <(find "$dir" -type f ! -name '*.md' | sort)
    if [ "${#files[@]}" -eq 0 ]; then
      echo "$target: no regression inputs"
      continue
    fi
    echo "$target: replaying ${#files[@]} regression inputs"
    # shellcheck disable=SC2046
    "$build/fuzz/$target" $(options_of "$target") "${files[@]}"
  done
  exit 0
fi

[ "$#" -ge 2 ] || usage
target=$1
seconds=$2
shift 2
case " ${all_targets[*]} " in *" $target "*) ;; *) usage ;; esac

build_targets "$target"
corpus=$build/corpus/$target
artifacts=$build/artifacts/$target
mkdir -p "$corpus" "$artifacts"
mapfile -t inputs < <(inputs_of "$target")
# shellcheck disable=SC2046
exec "$build/fuzz/$target" $(options_of "$target") -max_total_time="$seconds" \
  -artifact_prefix="$artifacts/" "$@" "$corpus" "${inputs[@]}"
