"""corvane-calc as a script meets it: the worked example's texts, an error, a bad file, usage.

Usage: cli_test.py <corvane-calc> <examples folder>
"""
import csv
import io
import json
import os
import re
import subprocess
import sys
import tempfile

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

# Bad usage.
check(run().returncode == 2, "no setup")
check(run(WORKED, "--format", "xml").returncode == 2, "unknown format")
r = run(WORKED, "--set", "Colour=blue")
check(r.returncode == 2 and "OprFreq" in r.stderr, "unknown field lists the fields")
check(run("--version").stdout.startswith("corvane-calc "), "version")
check("--sweep" in run("--help").stdout, "help")
print("1 passed, 0 failed")
