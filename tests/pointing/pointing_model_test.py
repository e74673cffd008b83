"""A pointing model from cross scans through the real programs: Hamlib's dummy rotator, corvane-sim
with a dish whose beam looks (0.3, -0.2) deg off in azimuth and elevation and 0.1 deg off its
elevation axis, six test sources of its own spread over the sky, corvane-record scanning each and
corvane-calc fitting the model and keeping it in a copy of the setup. A seventh scan, commanded
through the saved model, finds the source where it is sent.

The injected errors are the model's terms with the other sign: the source is found where the
beam reaches it, at readings smaller by the error, so IA = -0.3, IE = +0.2, CA = -0.1.

Usage: pointing_model_test.py <rotctld> <corvane-sim> <corvane-record> <corvane-calc> <setup>
"""
import json
import math
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

ROTCTLD, SIM, RECORD, CALC, SETUP = sys.argv[1:6]
HPBW = 4.7522  # the setup's beam (its 3 m dish at the hydrogen line)
LAT, LON = 52.0, 5.0
SITE = "%g,%g,0" % (LAT, LON)
EXPECTED = {"IA": -0.3, "CA": -0.1, "IE": 0.2, "AN": 0.0, "AW": 0.0, "TF": 0.0}
# Azimuths within half the sky (short slews for the dummy's 6 deg/s), elevations low to high.
PATTERN = [(0, 20), (36, 70), (72, 45), (108, 20), (144, 70), (180, 45)]


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def local_sidereal_deg(unix):
    days = unix / 86400.0 - 10957.5  # since J2000.0
    return (280.46061837 + 360.98564736629 * days + LON) % 360


def radec_of(az, el, unix):
    """Where a horizon position points on the sky now (of date, a fraction of a degree from ICRS:
    enough to place a test source)."""
    a, e, p = math.radians(az), math.radians(el), math.radians(LAT)
    dec = math.asin(math.sin(p) * math.sin(e) + math.cos(p) * math.cos(e) * math.cos(a))
    ha = math.atan2(-math.sin(a) * math.cos(e), math.cos(p) * math.sin(e) - math.sin(p) * math.cos(e) * math.cos(a))
    return (local_sidereal_deg(unix) - math.degrees(ha)) % 360, math.degrees(dec)


def sun_azel(unix):
    """The Sun roughly (the low-precision formulas of the Astronomical Almanac, a degree or so)."""
    n = unix / 86400.0 - 10957.5
    g = math.radians((357.528 + 0.9856003 * n) % 360)
    lam = math.radians((280.460 + 0.9856474 * n) % 360 + 1.915 * math.sin(g) + 0.020 * math.sin(2 * g))
    eps = math.radians(23.439)
    ra = math.degrees(math.atan2(math.cos(eps) * math.sin(lam), math.cos(lam)))
    dec = math.asin(math.sin(eps) * math.sin(lam))
    ha = math.radians(local_sidereal_deg(unix) - ra)
    p = math.radians(LAT)
    el = math.asin(math.sin(p) * math.sin(dec) + math.cos(p) * math.cos(dec) * math.cos(ha))
    az = math.atan2(-math.sin(ha) * math.cos(dec), math.cos(p) * math.sin(dec) - math.sin(p) * math.cos(dec) * math.cos(ha))
    return math.degrees(az) % 360, math.degrees(el)


def separation(a, b):
    (az1, el1), (az2, el2) = [(math.radians(x), math.radians(y)) for x, y in (a, b)]
    c = math.sin(el1) * math.sin(el2) + math.cos(el1) * math.cos(el2) * math.cos(az1 - az2)
    return math.degrees(math.acos(max(-1, min(1, c))))


def pattern_clear_of_the_sun(unix):
    """The pattern turned in azimuth until every position is 40 deg or more from the Sun."""
    sun = sun_azel(unix)
    for turn in range(0, 360, 20):
        positions = [((az + turn) % 360, el) for az, el in PATTERN]
        if all(separation(p, sun) >= 40 for p in positions):
            return positions
    raise RuntimeError("no turn of the pattern keeps clear of the Sun")


failures = []
running = []
work = tempfile.mkdtemp()


def record(setup_args, target, folder):
    r = subprocess.run([RECORD, *setup_args, "--rtl-tcp", "127.0.0.1:%d" % sim_port, "--rate", "1.024", "--tau",
                        "0.05", "--out", folder, "--rotator", "127.0.0.1:%d" % rot_port, "--cross", target,
                        "--scan-half-length", "10", "--sun-radius", "0", "--site", SITE, "--min-el", "0"],
                       capture_output=True, text=True, timeout=240)
    if r.returncode != 0:
        failures.append("the cross scan of %s did not end as asked: %d %r" % (target, r.returncode, r.stderr[-600:]))
    powers = [os.path.join(folder, f) for f in os.listdir(folder) if f.endswith("-power.csv")]
    return powers[0] if len(powers) == 1 else None


try:
    rot_port, sim_port = free_port(), free_port()
    running.append(subprocess.Popen([ROTCTLD, "-m", "1", "-t", str(rot_port), "-T", "127.0.0.1"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    time.sleep(0.5)
    now = time.time() + 60
    targets = ["%.4f,%.4f" % radec_of(az, el, now) for az, el in pattern_clear_of_the_sun(now)]
    sources = [arg for t in targets for arg in ("--test-source", t + ",100000")]
    sim = subprocess.Popen([SIM, "--port", str(sim_port), "--rate", "1024000", "--rotator", "127.0.0.1:%d" % rot_port,
                            "--site", SITE, "--pointing-error", "0.3,-0.2", "--collimation", "0.1", "--hpbw", str(HPBW),
                            *sources], stdout=subprocess.PIPE, text=True)
    running.append(sim)
    sim.stdout.readline()  # the sky follows ...
    sim.stdout.readline()  # listening on ...
    scans = [record([], t, os.path.join(work, "scan%d" % i)) for i, t in enumerate(targets)]
    setup = os.path.join(work, "station.corvane")
    shutil.copy(SETUP, setup)
    if None not in scans:
        m = subprocess.run([CALC, setup, "--pointing-model", *scans, "--save-model", "--format", "json"],
                           capture_output=True, text=True, timeout=60)
        if m.returncode != 0:
            failures.append("the model was not fitted: %d %r" % (m.returncode, m.stderr))
        else:
            fit = json.loads(m.stdout)
            for term in fit["terms"]:
                value, error = float(term["value_deg"]), float(term["error_deg"])
                expected = EXPECTED[term["term"]]
                print("%s: %.4f +- %.4f (injected %.2f)" % (term["term"], value, error, expected))
                if abs(value - expected) > 0.05:
                    failures.append("%s: %.4f, not %.2f within 0.05" % (term["term"], value, expected))
            print("rms before %.4f, after %.4f deg" % (fit["rms_before_deg"], fit["rms_after_deg"]))
            if not fit["rms_after_deg"] < 0.1 * fit["rms_before_deg"]:
                failures.append("the model leaves %.4f of %.4f deg" % (fit["rms_after_deg"], fit["rms_before_deg"]))
            with open(setup) as f:
                kept = json.load(f)["tools"].get("pointing.model", "")
            if kept != fit["model"]:
                failures.append("the setup keeps %r, not the model %r" % (kept, fit["model"]))
            # Commanded through the model, the beam meets the source where it is sent.
            after = record([setup], targets[0], os.path.join(work, "after"))
            if after:
                a = subprocess.run([CALC, setup, "--analyse", after, "--format", "json"], capture_output=True, text=True,
                                   timeout=60)
                if a.returncode != 0:
                    failures.append("the scan after the model was not analysed: %r" % a.stderr)
                else:
                    rows = json.loads(a.stdout)
                    for key in ("pointing_xel", "pointing_el"):
                        left = float(rows[key]["Measured"])
                        print("after the model, %s: %.4f" % (key, left))
                        if abs(left) > 0.05:
                            failures.append("after the model, %s is still %.4f deg" % (key, left))
finally:
    for p in running:
        if p.poll() is None:
            p.send_signal(signal.SIGINT)
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
    shutil.rmtree(work, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
print("pointing_model_test: %d failed" % len(failures))
sys.exit(1 if failures else 0)
