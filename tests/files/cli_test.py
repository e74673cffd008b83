"""corvane-calc as a script meets it: the worked example's texts, an error, a bad file, usage.

Usage: cli_test.py <corvane-calc> <examples folder>
"""
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

CALC, EXAMPLES = sys.argv[1], sys.argv[2]
WORKED = os.path.join(EXAMPLES, "worked-example.corvane")


def run(*args):
    return subprocess.run([CALC, *args], capture_output=True, text=True)


def check(condition, what):
    if not condition:
        raise SystemExit("FAIL: " + what)


failures = 0
# The worked example in text form: one line a result, label then text.
r = run(WORKED)
check(r.returncode == 0 and r.stderr == "", "worked example exits 0 quietly: %r" % r.stderr)
lines = r.stdout.splitlines()
check(len(lines) == 16, "one line a result field")
check(any(l.startswith("Source Power at LNA (dBm)") and l.endswith("  -136.03") for l in lines), "flux row")
check(any(l.startswith("Delta (mV)") and l.endswith("   0.09155542") for l in lines), "delta keeps its blank")

# Every source mode of the worked example gives the texts the window shows (the tables of the
# window's own tests).
MODES = {
    " Flux (Jy)": ("10", "0.0301", "30.1069", "-136.03", "-20.3278", "0.7053252887", " 0.09155542"),
    " Delta Temp. (K)": ("0.1", "0.1000", "33.2149", "-130.8197", "-20.3192", "0.7055375344", " 0.30380110"),
    " Feed Power (dBm)": ("-130", "0.1208", "40.1147", "120.7729", "-20.3167", "0.7056005354", " 0.36680214"),
    " Detector Output (V)": ("0.71", "1.6019", "532.0582", "-118.7734", "-20.1392", "0.7100000000", " 4.76626671"),
}
for mode, (level, *shown) in MODES.items():
    r = run(WORKED, "--set", "SourceCombo=" + mode, "--set", "SourceLevelEdit=" + level, "--format", "json")
    results = json.loads(r.stdout)["results"]
    got = [results[n]["text"] for n in ("AntTemp", "InputSrcTop", "InputSrcBot", "DetInputEdit", "DetectorVoltage",
                                        "DeltaFluxV")]
    check(r.returncode == 0 and got == shown, "%r: %r" % (mode, got))
    check(results["DetectorVoltageWO"]["text"] == "0.7052337333" and results["DeltaTedit"]["text"] == "4.5682",
          "common fields in %r" % mode)

# JSON and CSV hold inputs and results with units; --set by name and by label.
r = run(WORKED, "--set", "SourceCombo= Detector Output (V)", "--set", "Source level=0.71", "--format", "json")
doc = json.loads(r.stdout)
check(doc["results"]["InputSrcTop"] == {"label": "Source Power (Jy)", "text": "532.0582", "unit": "Jy"},
      "detector output in JSON: %r" % doc["results"]["InputSrcTop"])
check(doc["inputs"]["SourceLevelEdit"]["unit"] == "V" and doc["error"] is None, "inputs in JSON")
rows = list(csv.reader(io.StringIO(run(WORKED, "--format", "csv").stdout)))
check(rows[0] == ["kind", "name", "label", "text", "unit"], "CSV header")
check(["result", "DetectorVoltage", "Detector Output with Flux (V)", "0.7053252887", "V"] in rows, "CSV row")

# A notice goes to standard error and the calculation goes on.
r = run(WORKED, "--set", "SourceCombo= Delta Temp. (K)", "--set", "SourceLevelEdit=0")
check(r.returncode == 0 and r.stderr == "log10: SING error\n", "notice on stderr: %r" % r.stderr)

# An error: exit 1, the box's text on standard error, the results before it printed.
r = run(WORKED, "--set", "NoiseFigure=0")
check(r.returncode == 1 and r.stderr == "Floating point division by zero.\n", "error: %r" % r.stderr)
check(re.search(r"^System Temperature \(K\) +0\.00$", r.stdout, re.M), "results before the error")
check(re.search(r"^G/T ratio$", r.stdout, re.M), "nothing after it")

# The sweep grid next to the results.
with tempfile.TemporaryDirectory() as folder:
    sweep = os.path.join(folder, "sweep.csv")
    check(run(WORKED, "--sweep", sweep).returncode == 0, "sweep run")
    grid = list(csv.reader(open(sweep, newline="")))
    check(len(grid) == 8 and grid[1][0] == "0.001" and abs(float(grid[1][1]) - 371.670) < 0.001, "sweep grid")
    broken = os.path.join(folder, "broken.corvane")
    open(broken, "w").write('{"format": "corvane-setup",\n "version": 1,\n "fields": {]}\n')
    r = run(broken)
    check(r.returncode == 2 and "broken.corvane" in r.stderr and "line 3, column 13" in r.stderr,
          "bad file: %r" % r.stderr)

# The tools: the reference station's budget, a G/T from the Sun, the planner and a solution.
REFERENCE = os.path.join(EXAMPLES, "reference-3m-station.corvane")
budget = json.loads(run(REFERENCE, "--budget", "--format", "json").stdout)
check(budget["tsys"]["value"] == "73.267" and budget["gOverT"]["value"] == "11.752", "E1 budget: %r" % budget["tsys"])
check(budget["systemNF"]["value"] == "0.9783", "E1 system noise figure")
r = run(REFERENCE, "--budget", "--y-factor", "12", "--set", "planner.date=2026-06-21", "--format", "csv")
rows = {row[0]: row for row in csv.reader(io.StringIO(r.stdout))}
check(r.returncode == 0 and "measuredGOverT" in rows and "compress" in r.stderr, "G/T on the Sun: %r" % r.stderr)
table = json.loads(run(REFERENCE, "--sources", "--date", "2026-12-12", "--set", "planner.scale=1977",
                       "--format", "json").stdout)
check([t["Source"] for t in table] == ["Cas A", "Cyg A", "Tau A", "Vir A", "Sun", "Moon"], "catalogue")
check("Baars" in table[0]["Notes"], "Cas A fades by Baars' law on the 1977 scale")
r = run(REFERENCE, "--solve", "time", "--set", "planner.drift=1e-4",
        "--set", "planner.user=Faint,10,1420.405751768,0,0,0,40", "--format", "json")
check(json.loads(r.stdout)["Faint"]["value"].startswith("unreachable: gain drift"), "drift: %r" % r.stdout)
r = run(REFERENCE, "--budget", "--set", "budget.feedLoss=-1")
check(r.returncode == 2 and "budget.feedLoss" in r.stderr, "a negative loss: %r" % r.stderr)
# On the Moon the rise is its brightness less the sky it hides.
r = run(REFERENCE, "--budget", "--y-factor", "0.2", "--y-source", "Moon", "--date", "2026-03-01", "--format", "json")
check(json.loads(r.stdout)["measuredGOverT"]["value"] == "16.117", "G/T on the Moon: %r" % r.stdout)
# A source that never rises is said so and gets no time to N sigma; the label keeps N as given.
r = run(REFERENCE, "--sources", "--date", "2026-12-12", "--snr", "4.5", "--set", "planner.user=South,100,1420,0,0,0,-80",
        "--format", "json")
south = json.loads(r.stdout)[-1]
check(south["Rise"] == "never rises" and south["Time to 4.5 sigma (s)"] == "never rises" and south["Transit"] == "-",
      "never rises: %r" % south)

# Inputs outside their ranges, options outside their modes: status 2 and the reason, never a
# quiet substitute.
for args, said in [
        (["--sources", "--snr", "-3"], "planner.snr"),
        (["--sources", "--set", "planner.switching=dicke"], "planner.switching"),
        (["--sources", "--set", "planner.polarisations=7"], "planner.polarisations"),
        (["--sources", "--date", "2026-12-12xyz"], "planner.date"),
        (["--sources", "--date", "2027-02-30"], "planner.date"),
        (["--sources", "--set", "planner.user=X,10,1420,0,0,0,95"], "planner.user"),
        (["--budget", "--y-factor", "0"], "budget.yRise"),
        (["--budget", "--y-factor", "0.2", "--y-source", "Moon", "--date", "2026-03-01",
          "--set", "OprFreq=150"], "no rise"),
        (["--budget", "--sources"], "excludes"),
        (["--budget", "--solve", "time"], "excludes"),
        (["--y-factor", "3"], "requires"),
        (["--sources", "--solve", "time"], "excludes")]:
    r = run(REFERENCE, *args)
    check(r.returncode == 2 and said in r.stderr and r.stdout == "", "%r: %d %r" % (args, r.returncode, r.stderr))

# Bad usage.
check(run().returncode == 2, "no setup")
check(run(WORKED, "--format", "xml").returncode == 2, "unknown format")
r = run(WORKED, "--set", "Colour=blue")
check(r.returncode == 2 and "OprFreq" in r.stderr, "unknown field lists the fields")
check(run("--version").stdout.startswith("corvane-calc "), "version")
check("--sweep" in run("--help").stdout, "help")

# Files that are not files: each refused within a second, with what it is.
with tempfile.TemporaryDirectory() as d:
    fifo = os.path.join(d, "f.corvane")
    os.mkfifo(fifo)
    for path, said in [(fifo, "is a pipe (FIFO)"), ("/dev/zero", "is a device"), (d, "is a folder")]:
        start = time.monotonic()
        r = subprocess.run([CALC, path], capture_output=True, text=True, timeout=10)
        check(r.returncode == 2 and said in r.stderr and time.monotonic() - start < 1,
              "%s refused at once: %d %r" % (path, r.returncode, r.stderr))
    # --sweep onto the setup itself is refused; a sweep after a failed calculation is said.
    setup = os.path.join(d, "w.corvane")
    shutil.copy(WORKED, setup)
    before = open(setup).read()
    r = run(setup, "--sweep", setup)
    check(r.returncode == 2 and "write over the setup" in r.stderr and open(setup).read() == before,
          "a sweep onto its setup: %r" % r.stderr)
    r = run(WORKED, "--set", "DetectBW=0", "--sweep", os.path.join(d, "s.csv"))
    check(r.returncode == 1 and "sweep grid was not written" in r.stderr, "no sweep after a failure: %r" % r.stderr)

# Output that cannot be written is an error (status 3), in every form of output.
for args in [[WORKED], [WORKED, "--format", "json"], [WORKED, "--format", "csv"], [REFERENCE, "--budget"],
             [REFERENCE, "--sources", "--date", "2026-12-12"], ["--help"]]:
    with open("/dev/full", "w") as full:
        r = subprocess.run([CALC, *args], stdout=full, stderr=subprocess.PIPE, text=True)
    check(r.returncode == 3 and "could not be written" in r.stderr, "%r to /dev/full: %d %r" % (args, r.returncode, r.stderr))
    r = subprocess.run([CALC, *args], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                       preexec_fn=lambda: os.close(1))
    check(r.returncode == 3 and "could not be written" in r.stderr, "%r to a closed output: %d %r" % (args, r.returncode, r.stderr))
# A setup typed with a decimal comma (as a German window saves it) gives the same numbers as the
# same setup typed with a point, under any locale; so do the shipped examples.
with tempfile.TemporaryDirectory() as d:
    doc = json.load(open(WORKED))
    for name, text in doc["fields"].items():
        if "Combo" not in name:
            doc["fields"][name] = text.replace(".", ",")
    doc["decimalSeparator"] = ","
    german = os.path.join(d, "de.corvane")
    json.dump(doc, open(german, "w"))
    expected = run(WORKED, "--format", "json").stdout
    for locale in ["C", "de_DE.UTF-8"]:
        env = dict(os.environ, LC_ALL=locale)
        for path in [german, WORKED]:
            r = subprocess.run([CALC, path, "--format", "json"], capture_output=True, text=True, env=env)
            results = json.loads(r.stdout)["results"] if r.returncode == 0 else None
            check(results == json.loads(expected)["results"], "%s under %s: %d %r" % (path, locale, r.returncode,
                                                                                     r.stderr))
    for example in sorted(os.listdir(EXAMPLES)):
        r = subprocess.run([CALC, os.path.join(EXAMPLES, example)], capture_output=True, text=True,
                           env=dict(os.environ, LC_ALL="de_DE.UTF-8"))
        check(r.returncode == 0 and r.stdout == run(os.path.join(EXAMPLES, example)).stdout,
              "%s under a German locale: %r" % (example, r.stderr))
# A drift scan beside its prediction: a recording made as the prediction says (Cas A's bump as
# wide as its drift time, centred on its transit, as high as T_A / Tsys) reads back as agreeing;
# a recording with no bump, or none at all, is said.
import datetime
import math
import random
sources = json.loads(run(REFERENCE, "--sources", "--date", "2026-12-12", "--format", "json").stdout)
cas = next(s for s in sources if s["Source"] == "Cas A")
hours, minutes = map(int, cas["Transit"].split(":"))
transit = datetime.datetime(2026, 12, 12, hours, minutes, tzinfo=datetime.timezone(datetime.timedelta(hours=-7)))
drift = float(cas["Drift scan (s)"])
budget = json.loads(run(REFERENCE, "--format", "json").stdout)["results"]
rise = float(cas["Ta (K)"]) / float(budget["SystemTemp"]["text"])
start = transit.timestamp() - 2 * drift
randomness = random.Random(5)


def recording(path, height, hot_until=0, hot_ratio=2, clipped=0):
    with open(path, "w") as out:
        out.write("# Corvane total-power recording (test)\n# start_utc: %s\n" % datetime.datetime.fromtimestamp(
            start, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.000Z"))
        out.write("utc,elapsed_s,power,adc_rms,clipped_fraction,samples,flags,lost_samples\n")
        for k in range(int(4 * drift)):
            u = (k - 2 * drift) / drift
            p = 1000 * (1 + height * math.exp(-4 * math.log(2) * u * u) + randomness.gauss(0, 0.0005))
            if k < hot_until:
                p *= hot_ratio
            when = datetime.datetime.fromtimestamp(start + k, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.000Z")
            out.write("%s,%d,%.6f,10,%g,2400000,,\n" % (when, k, p, clipped))


with tempfile.TemporaryDirectory() as d:
    scan = os.path.join(d, "scan-power.csv")
    recording(scan, rise)
    r = run(REFERENCE, "--analyse", scan, "--source", "Cas A", "--format", "json")
    check(r.returncode == 0, "analysis: %d %r" % (r.returncode, r.stderr))
    table = json.loads(r.stdout)
    hpbw = table["hpbw"]
    check(abs(float(hpbw["Measured"]) / float(hpbw["Predicted"]) - 1) < 0.01, "beam width: %r" % hpbw)
    check(abs(float(table["transit"]["Measured"])) < 60, "transit: %r" % table["transit"])
    check(abs(float(table["rise"]["Measured"]) / rise - 1) < 0.05, "rise: %r" % table["rise"])
    check(table["hpbw"]["What it usually means"] == "Measurement and prediction agree.", "agreement: %r" % hpbw)
    recording(scan, rise, clipped=0.01)
    r = run(REFERENCE, "--analyse", scan, "--source", "Cas A")
    check(r.returncode == 0 and "1.00 % of the samples clip" in r.stderr, "clipping: %r" % r.stderr)
    flat = os.path.join(d, "flat-power.csv")
    recording(flat, 0)
    r = run(REFERENCE, "--analyse", flat)
    check(r.returncode == 1 and "No drift scan in this recording" in r.stderr and "no bump" in r.stderr and
          r.stdout == "", "no bump: %d %r" % (r.returncode, r.stderr))
    # Calibrated: a hot load for the first half drift time, then the sky as the cold load. With
    # the sky at 10 K and Y = 2, the hot load that gives the predicted Tsys is Tsys + 10 K; the
    # source then reads its predicted antenna temperature, and the efficiency and G/T agree.
    tsys = float(budget["SystemTemp"]["text"])
    calibrated = os.path.join(d, "calibrated-power.csv")
    recording(calibrated, rise, hot_until=int(drift / 2))
    doc = json.load(open(REFERENCE))
    doc.setdefault("tools", {}).update({"radiometer.hot": "0-%d" % int(drift / 2),
                                        "radiometer.cold": "%d-%d" % (int(drift / 2), int(drift)),
                                        "radiometer.tCold": "10", "radiometer.tHot": "%.6f" % (tsys + 10)})
    setup = os.path.join(d, "calibrated.corvane")
    json.dump(doc, open(setup, "w"))
    r = run(setup, "--analyse", calibrated, "--source", "Cas A", "--format", "json")
    check(r.returncode == 0, "calibrated: %d %r" % (r.returncode, r.stderr))
    table = json.loads(r.stdout)
    for key in ["tsys", "antenna", "efficiency", "gt", "hpbw"]:
        check(table[key]["What it usually means"] == "Measurement and prediction agree.", "%s: %r" % (key, table[key]))
    check(abs(float(table["tsys"]["Measured"]) / tsys - 1) < 0.01, "Tsys: %r" % table["tsys"])
    check(abs(float(table["antenna"]["Measured"]) / float(cas["Ta (K)"]) - 1) < 0.05, "T_A: %r" % table["antenna"])
    said = re.search(r"Calibrated hot/cold: Y = ([0-9.]+)", r.stderr)
    check(said and abs(float(said.group(1)) / 2 - 1) < 0.002, "the calibration is said: %r" % r.stderr)
    # The same loads before a sky with no source in it: no scan, and the calibration is the
    # result (Y = 2 between loads of Tsys + 10 K and 10 K: T_rx = Tsys - 10 K).
    loads_only = os.path.join(d, "loads-power.csv")
    recording(loads_only, 0, hot_until=int(drift / 2))
    r = run(setup, "--analyse", loads_only, "--format", "json")
    check(r.returncode == 0 and "No drift scan in this recording" in r.stderr, "loads alone: %d %r" % (r.returncode,
                                                                                                     r.stderr))
    table = json.loads(r.stdout) if r.returncode == 0 else {}
    check(sorted(table) == ["receiver", "tsys_cold", "y"], "the calibration alone: %r" % table)
    check(abs(float(table["receiver"]["Measured"]) - (tsys - 10)) < 3 * float(table["receiver"]["Uncertainty"]),
          "T_rx: %r" % table["receiver"])
    # Loads that cannot be are refused, the load named: swapped intervals, a hot load set colder.
    for hot, t_hot, says in [("%d-%d" % (int(drift / 2), int(drift)), "%.6f" % (tsys + 10), "hot load reads no more"),
                             ("0-%d" % int(drift / 2), "5", "hot load (5.0 K) must be warmer")]:
        swapped = dict(doc, tools=dict(doc["tools"], **{"radiometer.hot": hot, "radiometer.tHot": t_hot}))
        if hot != doc["tools"]["radiometer.hot"]:
            swapped["tools"]["radiometer.cold"] = doc["tools"]["radiometer.hot"]
        json.dump(swapped, open(setup, "w"))
        r = run(setup, "--analyse", calibrated)
        check(r.returncode == 1 and says in r.stderr and r.stdout == "", "%s: %d %r" % (says, r.returncode, r.stderr))
    json.dump(doc, open(setup, "w"))
    doc["tools"]["radiometer.hot"] = doc["tools"]["radiometer.cold"]
    json.dump(doc, open(setup, "w"))
    r = run(setup, "--analyse", calibrated)
    check(r.returncode == 1 and "overlap" in r.stderr and r.stdout == "", "overlap: %d %r" % (r.returncode, r.stderr))
    doc["tools"]["radiometer.hot"] = "soon"
    json.dump(doc, open(setup, "w"))
    r = run(setup, "--analyse", calibrated)
    check(r.returncode == 2 and "radiometer.hot" in r.stderr, "bad interval: %d %r" % (r.returncode, r.stderr))
    # The hydrogen line from the spectra beside a recording without a scan: a Gaussian of known
    # frequency, width and height on a sloping baseline comes back at its radio velocity plus the
    # LSRK correction said in the note, within one channel, and with its integral within 2 %.
    c, f0 = 299792.458, 1420405751.768
    channels = [1419.9e6 + k * 1e6 / 512 for k in range(512)]
    line_f, line_fwhm, line_height, kelvin = f0 - 100e3, 50e3, 20.0, 2.0
    with open(os.path.join(d, "flat-spectra.csv"), "w") as out:
        out.write("# Corvane spectra (test): 512 channels\n# frequency_Hz," + ",".join("%.1f" % f for f in channels) + "\n")
        out.write("utc,elapsed_s,frames," + ",".join("ch%d" % k for k in range(512)) + "\n")
        for row in range(3):
            when = datetime.datetime.fromtimestamp(start + 10 * row, datetime.timezone.utc).strftime(
                "%Y-%m-%dT%H:%M:%S.000Z")
            values = [100 + 0.01 * k + line_height * math.exp(-4 * math.log(2) * ((f - line_f) / line_fwhm) ** 2) +
                      randomness.gauss(0, 0.05) for k, f in enumerate(channels)]
            out.write("%s,%d,100," % (when, 10 * row) + ",".join("%.5f" % v for v in values) + "\n")
    doc = json.load(open(REFERENCE))
    doc["tools"].update({"radiometer.lineFree": "-150..-20; 60..150", "radiometer.pointing": "83.63 22.01",
                         "radiometer.kelvinPerPower": "%g" % kelvin, "radiometer.carryCalibration": "yes"})
    setup = os.path.join(d, "line.corvane")
    json.dump(doc, open(setup, "w"))
    r = run(setup, "--analyse", flat, "--format", "json")
    check(r.returncode == 0 and "No drift scan" in r.stderr, "line: %d %r" % (r.returncode, r.stderr))
    table = json.loads(r.stdout)
    correction = float(re.search(r"LSRK correction is ([-+][0-9.]+) km/s", r.stderr).group(1))
    channel_kms = c * (channels[1] - channels[0]) / f0
    expected = c * (1 - line_f / f0) + correction
    check(abs(float(table["line_centre"]["Measured"]) - expected) < channel_kms, "centre: %r" % table["line_centre"])
    integral = kelvin * line_height * (c * line_fwhm / f0) * math.sqrt(math.pi / (4 * math.log(2)))
    check(abs(float(table["line_integral"]["Measured"]) / integral - 1) < 0.02, "integral: %r" % table["line_integral"])
    check(abs(float(table["column_density"]["Measured"]) / (1.8224e18 * integral) - 1) < 0.03,
          "column density: %r" % table["column_density"])
    # Not carried over, the setup's calibration (another run's) does not turn the line into kelvin.
    doc["tools"]["radiometer.carryCalibration"] = "no"
    json.dump(doc, open(setup, "w"))
    r = run(setup, "--analyse", flat, "--format", "json")
    check(r.returncode == 0 and "belongs to another run" in r.stderr and "radiometer.carryCalibration" in r.stderr,
          "another run's calibration is not applied: %d %r" % (r.returncode, r.stderr))
    check(abs(float(json.loads(r.stdout)["line_integral"]["Measured"]) / (integral / kelvin) - 1) < 0.02,
          "the line in the recording's own units: %r" % r.stdout[:300])
    doc["tools"]["radiometer.carryCalibration"] = "yes"
    # Frequency-switched, the reference 256 channels higher, through a passband that bends the
    # band by a third: the same line comes back the same, in kelvin of the reference's Tsys.
    mid = [((k - 255.5) / 255.5) ** 2 for k in range(512)]
    gain = [1 + 0.3 * (m - sum(mid) / 512) for m in mid]  # a mean of 1, so Tsys = kelvin x 100
    reference = [f + 256 * 1e6 / 512 for f in channels]
    with open(os.path.join(d, "switched-spectra.csv"), "w") as out:
        out.write("# Corvane spectra (test): 512 channels\n# frequency_Hz," + ",".join("%.1f" % f for f in channels) +
                  "\n# reference_frequency_Hz," + ",".join("%.1f" % f for f in reference) + "\n")
        out.write("utc,elapsed_s,frames,tuning," + ",".join("ch%d" % k for k in range(512)) + "\n")
        for row, tuning in enumerate(["signal", "reference"] * 3):
            when = datetime.datetime.fromtimestamp(start + 10 * row, datetime.timezone.utc).strftime(
                "%Y-%m-%dT%H:%M:%S.000Z")
            sky = channels if tuning == "signal" else reference
            values = [gain[k] * (100 + line_height * math.exp(-4 * math.log(2) * ((f - line_f) / line_fwhm) ** 2)) +
                      randomness.gauss(0, 0.05) for k, f in enumerate(sky)]
            out.write("%s,%d,100,%s," % (when, 10 * row, tuning) + ",".join("%.5f" % v for v in values) + "\n")
    shutil.copy(flat, os.path.join(d, "switched-power.csv"))
    # The line at +21 km/s (radio), its folded image at -84: the line-free velocities keep off both.
    doc["tools"]["radiometer.lineFree"] = "%.1f..%.1f; %.1f..%.1f" % (correction - 65, correction - 20,
                                                                   correction + 55, correction + 100)
    json.dump(doc, open(setup, "w"))
    r = run(setup, "--analyse", os.path.join(d, "switched-power.csv"), "--format", "json")
    check(r.returncode == 0 and "Frequency-switched, the reference +0.500000 MHz away (256 channels" in r.stderr,
          "switched: %d %r" % (r.returncode, r.stderr))
    table = json.loads(r.stdout)
    check(abs(float(table["line_centre"]["Measured"]) - expected) < channel_kms, "centre: %r" % table["line_centre"])
    check(abs(float(table["line_integral"]["Measured"]) / integral - 1) < 0.02, "integral: %r" % table["line_integral"])
    doc["tools"]["radiometer.pointing"] = ""
    json.dump(doc, open(setup, "w"))
    r = run(setup, "--analyse", flat)
    check(r.returncode == 2 and "radiometer.pointing" in r.stderr, "no pointing: %d %r" % (r.returncode, r.stderr))
    r = run(REFERENCE, "--analyse", os.path.join(d, "none.csv"))
    check(r.returncode == 2 and "cannot be opened" in r.stderr, "no recording: %r" % r.stderr)
    r = run(REFERENCE, "--analyse", REFERENCE)
    check(r.returncode == 2 and "not a Corvane total-power recording" in r.stderr, "not a recording: %r" % r.stderr)
print("1 passed, 0 failed")
