#!/usr/bin/env bash
# Builds the default preset and runs every benchmark, then prints one table: the model, one
# "Calculate" press until both charts have painted, and start-up and memory against the floor
# window. A figure over its target is marked "missed".
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
build=build/default

# Five repetitions of each benchmark and their median: one run on a shared machine can be
# half again as slow as the next.
json() {
  "$1" --benchmark_format=json --benchmark_min_time=0.2 --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null
}
# value FILE NAME UNIT: the median of the benchmark's real times, in UNIT (us or ms)
value() { /usr/bin/python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
b=next(b for b in d["benchmarks"] if b["name"]==sys.argv[2]+"_median")
scale={"ns":1e-3,"us":1,"ms":1e3}[b["time_unit"]]/{"us":1,"ms":1e3}[sys.argv[3]]
print("%.2f" % (b["real_time"]*scale))' "$1" "$2" "$3"; }
ratio() { /usr/bin/python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }
# row LABEL VALUE UNIT [LIMIT]: one line of the table, "missed" when VALUE exceeds LIMIT
row() {
  local mark=""
  if [ -n "${4:-}" ] && /usr/bin/python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > float(sys.argv[2]) else 1)" "$2" "$4"; then
    mark="missed"
  fi
  printf '%-52s %12s %-4s %10s  %s\n' "$1" "$2" "$3" "${4:+<= $4}" "$mark"
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
json $build/benchmarks/model_benchmark >"$tmp/model.json"
json $build/benchmarks/press_benchmark >"$tmp/press.json"
json $build/benchmarks/planning_benchmark >"$tmp/planning.json"
# corvane-calc as a script runs it: the whole process on the worked example, median of 100 runs.
calc_ms="$(/usr/bin/python3 - "$build/cli/corvane-calc" examples/worked-example.corvane <<'PY'
import statistics, subprocess, sys, time
times = []
for _ in range(100):
    start = time.perf_counter()
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
    times.append((time.perf_counter() - start) * 1000)
print("%.2f" % statistics.median(times))
PY
)"
{ read -r corvane_ms corvane_kib; read -r floor_ms floor_kib; } < <(
  xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 benchmarks/startup_benchmark.py \
    $build/app/Corvane "Amateur Radio Astronomy -- Corvane" $build/benchmarks/floor_window "Corvane floor")

printf '\n%-52s %17s %10s\n' "benchmark" "result" "target"
row "model: one full calculation cycle from the texts" "$(value "$tmp/model.json" FullCalculation us)" us 5
row "model: the initial texts converted" "$(value "$tmp/model.json" ConvertInitialTexts us)" us
row "budget: a full recomputation (sky, ITU line sums, chain)" "$(value "$tmp/planning.json" BudgetRecomputation us)" us 50
row "planner: every source with a day of elevations" "$(value "$tmp/planning.json" PlannerTable ms)" ms 5
row "window: one press until both charts have painted" "$(value "$tmp/press.json" PressUntilChartsPainted ms)" ms 5
row "window: open and save a setup file" "$(value "$tmp/press.json" OpenAndSaveSetup ms)" ms 5
row "corvane-calc on the worked example, whole process" "$calc_ms" ms 10
row "start-up to first paint: Corvane" "$corvane_ms" ms
row "start-up to first paint: floor window" "$floor_ms" ms
row "start-up ratio" "$(ratio "$corvane_ms" "$floor_ms")" "" 1.3
row "peak RSS: Corvane" "$corvane_kib" KiB
row "peak RSS: floor window" "$floor_kib" KiB
row "peak RSS ratio" "$(ratio "$corvane_kib" "$floor_kib")" "" 1.25
