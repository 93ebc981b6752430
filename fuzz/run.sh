#!/usr/bin/env bash
# Runs every fuzz target for FUZZ_SECONDS (default 60) seconds, one after the
# other, or all at once with FUZZ_PARALLEL=1. Each one starts from its seeds
# in tests/fuzz/<target>/, copied into a scratch corpus in the build folder
# that keeps what earlier runs found; a crash, sanitizer report, hang or
# running out of memory leaves its input in <build>/findings/<target>/ and
# makes the script exit non-zero.
#
#   fuzz/run.sh [build folder, default build-fuzz] [target ...]
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-build-fuzz}"
shift || true
seconds="${FUZZ_SECONDS:-60}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(archive scrpic rawpic palette modplay script)
fi

# The longest input each target is given.
max_len() {
  case "$1" in
    modplay) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

run_one() {
  local t="$1"
  local corpus="$build/corpus/$t" findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  cp "$root/tests/fuzz/$t"/* "$corpus"/
  "$build/fuzz-$t" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$(max_len "$t")" -print_final_stats=1 -artifact_prefix="$findings/" \
    >"$build/fuzz-$t.log" 2>&1
  local rc=$?
  local last
  last="$(grep -E '^#[0-9]+' "$build/fuzz-$t.log" | tail -n 1)"
  if [ $rc -eq 0 ]; then
    echo "fuzz $t: ok; $last"
  else
    echo "fuzz $t: FAILED (exit $rc), see $build/fuzz-$t.log and $findings/" >&2
    grep -E 'ERROR|SUMMARY|runtime error|InvariantBroken|what\(\)' "$build/fuzz-$t.log" | head -n 5 >&2
  fi
  return $rc
}

for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz-$t" ]; then
    echo "fuzz: $build/fuzz-$t not built" >&2
    exit 2
  fi
done

status=0
if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
  pids=()
  for t in "${targets[@]}"; do
    run_one "$t" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=1
  done
else
  for t in "${targets[@]}"; do
    run_one "$t" || status=1
  done
fi
exit $status
