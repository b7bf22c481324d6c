#!/usr/bin/env bash
# Times the match simulation of this tree against an older commit, side by side on the same
# machine: both builds play the same eight length-3 matches (BM_EightMatchesLength3 of
# bench_match), alternately for a number of rounds; the script prints the processor time of
# each round, then the median and range of old time / new time.
#   bench/compare_sim.sh <base-commit> [rounds]      (rounds: 9 when not given)
# The older commit is checked out as a worktree under ${TMPDIR:-/tmp} (or in $SIMBASE_DIR);
# this tree's bench/bench_match.cpp is copied into it, so that both run the same benchmark.
# Builds use at most 8 jobs. Remove the worktree afterwards: git worktree remove --force <dir>.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:?usage: bench/compare_sim.sh <base-commit> [rounds]}
rounds=${2:-9}
here=$(pwd)
commit=$(git rev-parse --short "$base")
basedir=${SIMBASE_DIR:-${TMPDIR:-/tmp}/simcompare-$commit}

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
build() {  # <source dir>
  cmake -S "$1" -B "$1/build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$1/build" -j 8 --target bench_match makedata >/dev/null
  [[ -d "$1/build/stage/Data" ]] || "$1/build/makedata" "$1/build/stage" >/dev/null
}

[[ -d "$basedir" ]] || git worktree add --detach "$basedir" "$commit" >/dev/null
cp bench/bench_match.cpp "$basedir/bench/bench_match.cpp"
build "$basedir"
build "$here"

# Milliseconds of one iteration (eight matches) of a build's bench_match.
run() {
  "$1/build/bench_match" --benchmark_filter=BM_EightMatchesLength3 --benchmark_min_time=0.5 \
    --benchmark_format=csv 2>/dev/null | awk -F, '/^"BM_EightMatchesLength3"/ { print $4 }'
}

ratios=()
for ((r = 1; r <= rounds; r++)); do
  old=$(run "$basedir")
  new=$(run "$here")
  ratio=$(awk -v o="$old" -v n="$new" 'BEGIN { printf "%.3f", o / n }')
  ratios+=("$ratio")
  printf 'round %d: %s %.1f ms, this tree %.1f ms, ratio %s\n' "$r" "$commit" "$old" "$new" "$ratio"
done
printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END {
  m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
  printf "ratio (old / new) median %.3f, range %.3f to %.3f over %d rounds\n", m, v[1], v[NR], NR }'
