#!/usr/bin/env bash
# CPU use of the SDL window under Xvfb: samples the process's user+system
# time over ten seconds, after WARMUP seconds (default 2: the text boot's
# spinner; 32 with -nosound: the idle desktop).
# usage: [WARMUP=s] bench/sdl_idle_cpu.sh [BUILD_DIR] [ARGS...]
set -euo pipefail
build=${1:-build}
shift || true
display=:77
Xvfb $display -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display SDL_AUDIODRIVER=dummy "$build/vexil97" "$@" >/dev/null &
pid=$!
sleep "${WARMUP:-2}"
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
t0=$(ticks); s0=$(date +%s.%N)
sleep 10
t1=$(ticks); s1=$(date +%s.%N)
kill $pid 2>/dev/null || true
hz=$(getconf CLK_TCK)
awk -v t0="$t0" -v t1="$t1" -v s0="$s0" -v s1="$s1" -v hz="$hz" \
  'BEGIN { printf "SDL window: %.2f %% of one core\n", 100 * (t1 - t0) / hz / (s1 - s0) }'
