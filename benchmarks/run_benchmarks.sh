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
json $build/benchmarks/analysis_benchmark >"$tmp/analysis.json"
json $build/benchmarks/pointing_benchmark >"$tmp/pointing.json"
# The radiometer's processing, FFTW alone and a NumPy pipeline, all on the same samples.
/usr/bin/python3 -c 'import numpy as np, sys
rng = np.random.default_rng(1)
np.clip(np.round(127.4 + 10 * rng.standard_normal(2 * 2400000)), 0, 255).astype(np.uint8).tofile(sys.argv[1])' "$tmp/iq.cu8"
CORVANE_BENCH_IQ="$tmp/iq.cu8" json $build/benchmarks/measure_benchmark >"$tmp/measure.json"
rate() { /usr/bin/python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
b=next(b for b in d["benchmarks"] if b["name"]==sys.argv[2]+"_median")
print("%.1f" % (b["items_per_second"]/1e6))' "$1" "$2"; }
corvane_msps="$(rate "$tmp/measure.json" Processing)"
fftw_msps="$(rate "$tmp/measure.json" FftwTransformsAlone)"
numpy_msps="$(/usr/bin/python3 benchmarks/numpy_pipeline.py "$tmp/iq.cu8" 5)"
# The whole program at 2.4 MS/s from corvane-sim for two minutes.
read -r radio_lost radio_cpu radio_frame radio_frame95 radio_samples radio_kib < <(
  QT_QPA_PLATFORM=offscreen $build/benchmarks/radiometer_benchmark $build/sim/corvane-sim 120 2>/dev/null)
# The Radiometer's charts with two minutes and with twelve hours of history behind them, a
# minute at a live run's pace each: the night's frame, and what the night adds to the window's
# CPU and memory over the two minutes'.
read -r short_frame short_frame95 short_cpu short_kib < <(
  QT_QPA_PLATFORM=offscreen $build/benchmarks/night_frame_benchmark 0.0333 60 2>/dev/null)
read -r night_frame night_frame95 night_cpu night_kib < <(
  QT_QPA_PLATFORM=offscreen $build/benchmarks/night_frame_benchmark 12 60 2>/dev/null)
# corvane-record over a night without waiting one: two minutes and twelve hours of a 1 kS/s
# recording replayed at full speed at tau 0.1 s (432,000 power rows), and its peak memory for each.
record_kib() { /usr/bin/python3 - "$build/cli/corvane-record" "$tmp" "$1" <<'PY'
import json, resource, subprocess, sys
import numpy as np
record, folder, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
name = "%s/night-%d" % (folder, seconds)
rng = np.random.default_rng(1)
# A minute at a time, so that this process stays small: the recorder's peak is what is measured.
with open(name + ".sigmf-data", "wb") as data:
    for start in range(0, int(seconds), 60):
        n = int(min(60, seconds - start) * 1000)
        np.clip(np.round(127.4 + 10 * rng.standard_normal(2 * n)), 0, 255).astype(np.uint8).tofile(data)
json.dump({"global": {"core:datatype": "cu8", "core:sample_rate": 1000, "core:version": "1.0.0"},
           "captures": [{"core:sample_start": 0, "core:frequency": 1420405751.768,
                         "core:datetime": "2026-12-13T00:00:00Z"}], "annotations": []}, open(name + ".sigmf-meta", "w"))
subprocess.run([record, "--replay", name + ".sigmf-meta", "--tau", "0.1", "--channels", "256", "--spectrum", "10",
                "--out", name + "-out"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
}
record_short_kib="$(record_kib 120)"
record_night_kib="$(record_kib 43200)"
calc() { /usr/bin/python3 -c "import sys; print('%.1f' % eval(sys.argv[1]))" "$1"; }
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
# corvane-calc --analyse on a drift scan an hour long at one reading a second, Cas A through the
# reference station's beam: the whole process,
# median of 20 runs.
analyse_ms="$(/usr/bin/python3 - "$build/cli/corvane-calc" examples/reference-3m-station.corvane "$tmp/hour-power.csv" <<'PY'
import math, random, statistics, subprocess, sys, time
calc, setup, path = sys.argv[1:]
noise = random.Random(3)
with open(path, "w") as out:
    out.write("# Corvane total-power recording (benchmark)\n# start_utc: 2026-12-13T00:00:00.000Z\n")
    out.write("utc,elapsed_s,power,adc_rms,clipped_fraction,samples,flags,lost_samples\n")
    for k in range(3600):
        u = (k - 1800) / 1200  # within the width Cas A can drift through the 3 m dish's beam
        p = 1000 * (1 + 0.02 * k / 3600 + 0.3 * math.exp(-4 * math.log(2) * u * u) + noise.gauss(0, 0.005))
        out.write("2026-12-13T%02d:%02d:%02d.000Z,%d,%.6f,10,0,2400000,,\n" % ((k // 3600) % 24, (k // 60) % 60, k % 60, k, p))
times = []
for _ in range(20):
    start = time.perf_counter()
    subprocess.run([calc, setup, "--analyse", path, "--source", "Cas A"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    times.append((time.perf_counter() - start) * 1000)
print("%.2f" % statistics.median(times))
PY
)"
# corvane-calc --analyse of a month of rows (10 million at 0.25 s) with Cas A's scan in it: the
# whole process's time and peak memory, per million rows and per row.
/usr/bin/python3 benchmarks/month_of_rows.py "$tmp/month-power.csv" 10000000
read -r month_s_per_million month_bytes_per_row < <(/usr/bin/python3 - "$build/cli/corvane-calc" \
    examples/reference-3m-station.corvane "$tmp/month-power.csv" <<'PY'
import resource, subprocess, sys, time
calc, setup, path = sys.argv[1:]
start = time.perf_counter()
subprocess.run([calc, setup, "--analyse", path, "--source", "Cas A"], stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL, check=True)
seconds = time.perf_counter() - start
kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
print("%.2f %.1f" % (seconds / 10, kib * 1024 / 10e6))
PY
)
rm -f "$tmp/month-power.csv"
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
row "drift scan: the fit of an hour at one reading a second" "$(value "$tmp/measure.json" DriftScanFitOfAnHour ms)" ms 50
row "corvane-calc --analyse of that hour, whole process" "$analyse_ms" ms 200
row "map: 288,000 samples gridded onto 200 x 200 cells" "$(value "$tmp/analysis.json" GridOf288000Samples ms)" ms 100
row "map: the point-source fit of a 200 x 200 map" "$(value "$tmp/analysis.json" FitOfA200x200Map ms)" ms 50
row "pointing: a row's apparent az/el of Cas A" "$(value "$tmp/pointing.json" PlaceOf/CasA us)" us 500
row "pointing: a row's apparent az/el of the Sun" "$(value "$tmp/pointing.json" PlaceOf/Sun us)" us 500
row "--analyse of a month (10 M rows): time per million rows" "$month_s_per_million" s 2
row "--analyse of a month (10 M rows): peak memory per row" "$month_bytes_per_row" B 64
row "radiometer: processing, 4096 ch, Hann, 50 % overlap" "$corvane_msps" MS/s
row "radiometer: the same in NumPy" "$numpy_msps" MS/s
row "radiometer: NumPy time / Corvane time (>= 3)" "$(ratio "$corvane_msps" "$numpy_msps")" ""
row "radiometer: FFTW's transforms alone" "$fftw_msps" MS/s
row "radiometer: Corvane time / FFTW time" "$(ratio "$fftw_msps" "$corvane_msps")" "" 2
row "radiometer at 2.4 MS/s for 2 min: samples counted" "$radio_samples" ""
row "radiometer at 2.4 MS/s for 2 min: samples lost" "$radio_lost" "" 0
row "radiometer at 2.4 MS/s for 2 min: CPU, % of one core" "$radio_cpu" % 15
row "radiometer window: one frame, median" "$radio_frame" ms 5
row "radiometer window: one frame, 95th percentile" "$radio_frame95" ms
row "radiometer at 2.4 MS/s for 2 min: peak RSS" "$radio_kib" KiB
row "charts after 12 h at 0.1 s: one frame, median" "$night_frame" ms 5
row "charts after 12 h at 0.1 s: one frame, 95th percentile" "$night_frame95" ms 16
row "charts after 2 min, the same: median" "$short_frame" ms
row "radiometer at 2.4 MS/s after 12 h: CPU, % of one core" "$(calc "$radio_cpu + $night_cpu - $short_cpu")" % 15
row "corvane-record, 12 h replayed: peak RSS" "$record_night_kib" KiB
row "corvane-record, 12 h over 2 min: peak RSS grown by, %" "$(calc "100 * ($record_night_kib - $record_short_kib) / $record_short_kib")" % 10
row "radiometer after 12 h: peak RSS over the 2 min run's, %" "$(calc "100 * ($night_kib - $short_kib) / $radio_kib")" % 10
row "start-up to first paint: Corvane" "$corvane_ms" ms
row "start-up to first paint: floor window" "$floor_ms" ms
row "start-up ratio" "$(ratio "$corvane_ms" "$floor_ms")" "" 1.3
row "peak RSS: Corvane" "$corvane_kib" KiB
row "peak RSS: floor window" "$floor_kib" KiB
row "peak RSS ratio" "$(ratio "$corvane_kib" "$floor_kib")" "" 1.25
