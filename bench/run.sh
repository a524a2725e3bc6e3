#!/usr/bin/env bash
# The benchmarks, with their figures measured side by side in one run:
#
#   bash bench/run.sh
#
#   1. the batch conversion of a set of real songs (`ostrel '*.mid'`, one
#      process) against Debian's midicsv run over the same files and against
#      `cat` of the same files into one; then 5000 songs the same way;
#      then both batches against the safe copy (bench/safe_copy.c: the
#      file-system work a batch must do, without the conversion), fresh and
#      replacing outputs, on every core, on OSTREL_JOBS=2 and =1, and on two
#      cores (taskset);
#   2. a 50 MB format 1 file and a 20 MB format 0 file (long text and SysEx
#      events around a few hundred notes) against `cat` of the same file;
#   3. time and peak memory as such a file grows 1x, 2x, 4x, 8x;
#   4. peak memory for crafted inputs of 100 MB (CRAFTED_MB): data bytes
#      without a status byte, a title, short text events in a format 0 file,
#      and a configuration file;
#   5. Google Benchmark micro-benchmarks of one conversion in memory (the demo
#      song, fresh buffers every time) and of the wait encoder;
#   6. the instructions of the in-memory conversion of the real songs, counted
#      by callgrind (bench/convert_songs), now and at the commit before the
#      work on speed (built from this repository's history), and the hash of
#      the images both make.
#
# Ratios are medians over interleaved rounds, so that a noisy machine slows
# both sides alike. The songs are those of Debian's openttd-openmsx package,
# fetched once into the build folder; REAL_WORLD_DIR=folder uses other .mid
# files. BUILD_DIR defaults to build-bench; ROUNDS (default 7) sets the
# number of rounds.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
top=$(pwd)
build=${BUILD_DIR:-$top/build-bench}
rounds=${ROUNDS:-7}
crafted_mb=${CRAFTED_MB:-100}

bash .ci/ensure-packages cmake g++ make libbenchmark-dev midicsv valgrind

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOSTREL_BENCH=ON -DOSTREL_TESTS=OFF >/dev/null
cmake --build "$build" --target ostrel micro_bench make_large_smf make_crafted_input measure safe_copy convert_songs -j 2 >/dev/null

ostrel=$build/src/ostrel
measure=$build/bench/measure
work=$build/bench-work
rm -rf "$work"
mkdir -p "$work"

songs_dir=${REAL_WORLD_DIR:-}
if [ -z "$songs_dir" ]; then
  songs_dir=$build/openmsx/usr/share/games/openttd/baseset/openmsx
  if [ ! -d "$songs_dir" ]; then
    (cd "$build" && rm -f openttd-openmsx_*.deb && apt-get download openttd-openmsx >/dev/null &&
      dpkg -x openttd-openmsx_*.deb openmsx)
  fi
fi

# "MEDIAN MIN PEAK_KB" of REPEATS runs of a command; with $before set, that
# shell command runs before each repeat, untimed.
before=
run() {
  if [ -n "$before" ]; then "$measure" --before "$before" "$@"; else "$measure" "$@"; fi
}
field() { echo "$1" | awk -v n="$2" '{ print $n }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

peak_limit_kb=8192
crafted_limit_kb=16384
verdicts=()
verdict() {  # NAME VALUE LIMIT: VALUE must be at most LIMIT
  if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v <= l) }'; then
    verdicts+=("met     $1: $2 (target at most $3)")
  else
    verdicts+=("MISSED  $1: $2 (target at most $3)")
  fi
}

# Interleaved rounds of two commands in the current directory; prints
# "MEDIAN_A MEDIAN_B MEDIAN_RATIO PEAK_A_KB".
# The commands are split at blanks and never globbed: ostrel gets '*.mid' as
# it stands, and expands it itself.
side_by_side() {
  local repeats=$1 a=$2 b=$3 ta tb peak=0 ra=() rb=() rr=()
  set -f
  for ((i = 0; i < rounds; i++)); do
    # shellcheck disable=SC2086
    ta=$(run "$repeats" $a) || exit 1
    # shellcheck disable=SC2086
    tb=$(run "$repeats" $b) || exit 1
    ra+=("$(field "$ta" 1)")
    rb+=("$(field "$tb" 1)")
    rr+=("$(ratio "$(field "$ta" 1)" "$(field "$tb" 1)")")
    [ "$(field "$ta" 3)" -gt "$peak" ] && peak=$(field "$ta" 3)
  done
  set +f
  echo "$(printf '%s\n' "${ra[@]}" | median) $(printf '%s\n' "${rb[@]}" | median) $(printf '%s\n' "${rr[@]}" | median) $peak"
}

echo "== 1. batch of real songs: ostrel '*.mid' against midicsv over the same files"
batch=$work/batch
mkdir -p "$batch"
cp "$songs_dir"/*.mid "$batch"/
cp examples/rzk.cfg "$batch"/
count=$(ls "$batch"/*.mid | wc -l)
size_kb=$(($(cat "$batch"/*.mid | wc -c) / 1024))
cat > "$work/midicsv_all.sh" <<'LOOP'
for f in *.mid; do midicsv "$f"; done
LOOP
result=$(cd "$batch" && side_by_side 5 "$ostrel *.mid" "sh $work/midicsv_all.sh") || exit 1
printf '%d files, %d KB: ostrel %.4f s, midicsv %.4f s, ratio %s, ostrel peak %s MB\n' "$count" "$size_kb" \
  "$(field "$result" 1)" "$(field "$result" 2)" "$(field "$result" 3)" "$(mb "$(field "$result" 4)")"
verdict "batch time / midicsv time" "$(field "$result" 3)" 0.5
verdict "batch peak memory (KB)" "$(field "$result" 4)" $peak_limit_kb

# Against cat of the same files into one file; both through a shell, so that
# neither side is charged for a shell the other does without.
printf "%s '*.mid' > /dev/null\n" "$ostrel" > "$work/ostrel_all.sh"
echo 'cat *.mid > "$0.out"' > "$work/cat_all.sh"
result=$(cd "$batch" && side_by_side 5 "sh $work/ostrel_all.sh" "sh $work/cat_all.sh") || exit 1
printf '%d files, %d KB: ostrel %.4f s, cat %.4f s, ratio %s\n' "$count" "$size_kb" \
  "$(field "$result" 1)" "$(field "$result" 2)" "$(field "$result" 3)"
verdict "batch time / cat time" "$(field "$result" 3)" 2

echo
echo "== 1b. a batch of 5000 songs (the real songs over and over) against cat of the same files"
many=$work/many
mkdir -p "$many"
cp examples/rzk.cfg "$many"/
songs=("$batch"/*.mid)
for ((i = 0; i < 5000; i++)); do
  cp "${songs[i % ${#songs[@]}]}" "$many/song$i.mid"
done
many_kb=$(($(cat "$many"/*.mid | wc -c) / 1024))
result=$(cd "$many" && side_by_side 1 "sh $work/ostrel_all.sh" "sh $work/cat_all.sh") || exit 1
printf '5000 files, %d KB: ostrel %.3f s, cat %.3f s, ratio %s, ostrel peak %s MB\n' "$many_kb" \
  "$(field "$result" 1)" "$(field "$result" 2)" "$(field "$result" 3)" "$(mb "$(field "$result" 4)")"
verdict "5000-song batch time / cat time" "$(field "$result" 3)" 2
rm -rf "$many"

echo
echo "== 1c. batches against the safe copy: the same inputs read, each output written whole beside its name"
# Each side in a folder of its own (the safe copy's outputs hold MIDI bytes,
# which ostrel would refuse to replace), through a shell, which expands
# *.mid for the safe copy; ostrel gets the pattern quoted. Fresh: every .fm
# removed before each run (untimed); replacing: the outputs of the run
# before are replaced.
sc_ostrel=$work/sc_ostrel sc_copy=$work/sc_copy
printf "cd %s && exec %s '*.mid'\n" "$sc_ostrel" "$ostrel" > "$work/ostrel_batch.sh"
printf 'cd %s && exec %s *.mid\n' "$sc_copy" "$build/bench/safe_copy" > "$work/safe_copy.sh"
cores=$(nproc)
safe_copy_rows() {  # LABEL REPEATS, over the songs of $sc_ostrel and $sc_copy
  local label=$1 repeats=$2 mode jobs prefix safe_prefix name result
  for mode in fresh replacing; do
    if [ "$mode" = fresh ]; then
      before="rm -f $sc_ostrel/*.fm $sc_copy/*.fm"
    else
      before=
      sh "$work/ostrel_batch.sh" >/dev/null
      sh "$work/safe_copy.sh"
    fi
    for jobs in "$cores" 2 1 two-cores; do
      # Both sides start through `env`, so that neither pays an exec the
      # other does without.
      prefix="env OSTREL_JOBS=$jobs" safe_prefix=env name="OSTREL_JOBS=$jobs"
      if [ "$jobs" = "$cores" ]; then
        prefix=env name="$cores cores, OSTREL_JOBS unset"
      elif [ "$jobs" = two-cores ]; then
        prefix="taskset -c 0,1" safe_prefix="taskset -c 0,1" name="2 cores (taskset), OSTREL_JOBS unset"
      fi
      result=$(side_by_side "$repeats" "$prefix sh $work/ostrel_batch.sh" "$safe_prefix sh $work/safe_copy.sh") ||
        exit 1
      printf '%s, %s, %s: ostrel %.4f s, safe copy %.4f s, ratio %s\n' "$label" "$mode" "$name" \
        "$(field "$result" 1)" "$(field "$result" 2)" "$(field "$result" 3)"
      if [ "$mode" = fresh ] && [ "$jobs" = "$cores" ] && [ "$cores" -ge 8 ]; then
        verdict "$label, fresh, every core / safe copy" "$(field "$result" 3)" 1.0
      elif [ "$mode" = fresh ] && [ "$jobs" = 1 ]; then
        verdict "$label, fresh, OSTREL_JOBS=1 / safe copy" "$(field "$result" 3)" 2.5
      fi
    done
  done
  before=
}
fill_safe_copy_dirs() {  # COUNT: the real songs over and over, or each once (0)
  local n=$1 dir i
  for dir in "$sc_ostrel" "$sc_copy"; do
    rm -rf "$dir"
    mkdir -p "$dir"
    cp examples/rzk.cfg "$dir"/
    if [ "$n" = 0 ]; then
      cp "${songs[@]}" "$dir"/
    else
      for ((i = 0; i < n; i++)); do cp "${songs[i % ${#songs[@]}]}" "$dir/song$i.mid"; done
    fi
  done
}
fill_safe_copy_dirs 0
safe_copy_rows "$count songs" 5
fill_safe_copy_dirs 5000
safe_copy_rows "5000 songs" 1
rm -rf "$sc_ostrel" "$sc_copy"

echo
echo "== 2. large inputs against cat of the same file"
large=$work/large
mkdir -p "$large"
cp examples/rzk.cfg "$large"/
"$build/bench/make_large_smf" 1 50 "$large/format1.mid"
"$build/bench/make_large_smf" 0 20 "$large/format0.mid"
for name in format1 format0; do
  bytes=$(stat -c %s "$large/$name.mid")
  result=$(cd "$large" && side_by_side 3 "$ostrel $name.mid" "cat $name.mid") || exit 1
  printf '%s.mid, %s MB: ostrel %.4f s, cat %.4f s, ratio %s, ostrel peak %s MB\n' "$name" \
    "$(mb $((bytes / 1024)))" "$(field "$result" 1)" "$(field "$result" 2)" "$(field "$result" 3)" \
    "$(mb "$(field "$result" 4)")"
  verdict "$name.mid time / cat time" "$(field "$result" 3)" 3
  verdict "$name.mid peak memory (KB)" "$(field "$result" 4)" $peak_limit_kb
done

echo
echo "== 3. growth: time and peak memory at 1x 2x 4x 8x"
for series in "1 6.25" "0 2.5"; do
  set -- $series
  format=$1 base=$2 first=""
  printf 'format %s, base %s MB:\n' "$format" "$base"
  for scale in 1 2 4 8; do
    size=$(awk -v b="$base" -v s="$scale" 'BEGIN { print b * s }')
    file=grow_${format}_${scale}.mid
    "$build/bench/make_large_smf" "$format" "$size" "$large/$file"
    result=$(cd "$large" && run 5 "$ostrel" "$file") || exit 1
    seconds=$(field "$result" 1)
    [ -z "$first" ] && first=$seconds
    printf '  %sx  %6s MB  %.4f s  (%.2f x the 1x time)  peak %s MB\n' "$scale" "$size" "$seconds" \
      "$(ratio "$seconds" "$first")" "$(mb "$(field "$result" 3)")"
    rm -f "$large/$file"
  done
  # Linear growth: 8x the input takes at most about 8x the time (a margin of
  # a quarter for noise).
  verdict "format $format 8x time / 1x time" "$(ratio "$seconds" "$first")" 10
done

echo
echo "== 4. crafted inputs of $crafted_mb MB: peak memory"
crafted=$work/crafted
mkdir -p "$crafted"
cp examples/rzk.cfg examples/demo.mid "$crafted"/
# KIND, the file it makes, and the command line that converts it.
for row in "strays strays.mid strays.mid" "title title.mid title.mid" "texts0 texts0.mid texts0.mid" \
  "config big.cfg demo.mid //big.cfg"; do
  set -- $row
  kind=$1 file=$2
  shift 2
  "$build/bench/make_crafted_input" "$kind" "$crafted_mb" "$crafted/$file"
  result=$(cd "$crafted" && run 1 "$ostrel" "$@") || exit 1
  printf '%-7s %s: %.2f s, peak %s MB\n' "$kind" "$*" "$(field "$result" 1)" "$(mb "$(field "$result" 3)")"
  verdict "$kind peak memory (KB)" "$(field "$result" 3)" $crafted_limit_kb
  rm -f "$crafted/$file"
done

echo
echo "== 5. micro-benchmarks"
"$build/bench/micro_bench" --benchmark_min_time=0.5 --benchmark_repetitions=5 --benchmark_out="$work/micro.csv" \
  --benchmark_out_format=csv
# The median of the demo song's conversion in memory, in milliseconds.
demo_ms=$(awk -F, '$1 ~ /BM_ConvertDemoSong_median/ { printf "%.4f", $3 / 1e6 }' "$work/micro.csv")
verdict "demo song in memory (ms)" "$demo_ms" 0.05

echo
echo "== 6. instructions of the in-memory conversion (callgrind), now and before the work on speed"
# The engine as it was before the work on speed, with today's counting
# program (which hashes the images outside the counted loop).
before_commit=780781b
before_src=$work/before-speed
count_instructions() {  # PROGRAM: "COLLECTED HASH" over the real songs
  local collected hash
  hash=$("$1" "${songs[@]}" | sed 's/.*images //')
  collected=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect='*convert_every_song*' \
    "$1" "${songs[@]}" 2>&1 >/dev/null | awk '/Collected :/ { print $4 }')
  echo "$collected $hash"
}
if git -C "$top" cat-file -e "$before_commit^{commit}" 2>/dev/null; then
  rm -rf "$before_src"
  mkdir -p "$before_src"
  git -C "$top" archive "$before_commit" | tar -x -C "$before_src"
  git -C "$top" show 6efa147:bench/CMakeLists.txt > "$before_src/bench/CMakeLists.txt"
  cp bench/convert_songs.cpp "$before_src/bench/"
  cmake -S "$before_src" -B "$before_src/build" -DCMAKE_BUILD_TYPE=Release -DOSTREL_BENCH=ON -DOSTREL_TESTS=OFF >/dev/null
  cmake --build "$before_src/build" --target convert_songs -j 2 >/dev/null
  now_count=$(count_instructions "$build/bench/convert_songs")
  then_count=$(count_instructions "$before_src/build/bench/convert_songs")
  printf '%d songs: %s instructions now (%s a song), %s before (%s a song), images %s now, %s before\n' \
    "${#songs[@]}" "$(field "$now_count" 1)" "$(awk -v n="$(field "$now_count" 1)" -v k="${#songs[@]}" 'BEGIN { printf "%.0f", n / k }')" \
    "$(field "$then_count" 1)" "$(awk -v n="$(field "$then_count" 1)" -v k="${#songs[@]}" 'BEGIN { printf "%.0f", n / k }')" \
    "$(field "$now_count" 2)" "$(field "$then_count" 2)"
  verdict "instructions now / before the work on speed" "$(ratio "$(field "$now_count" 1)" "$(field "$then_count" 1)")" 0.5
  [ "$(field "$now_count" 2)" = "$(field "$then_count" 2)" ] || verdicts+=("MISSED  the images now and before differ")
  rm -rf "$before_src"
else
  echo "commit $before_commit is not in this clone's history: skipped"
fi

echo
echo "== targets"
printf '%s\n' "${verdicts[@]}"
