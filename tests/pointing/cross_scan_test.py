"""A cross scan, or a map, of the simulated Sun through the real programs and protocols: Hamlib's
dummy rotator (rotctld -m 1), corvane-sim following it with a pointing error of its own injected,
corvane-record driving the scan, and corvane-calc fitting it (and writing the map as FITS, read
back with astropy). The dish's site is put where the Sun
stands about 50 deg high in the north at this moment, so that the test runs at any hour and the
dummy slews there from its park (0, 0) in elevation only.

A map in RA/Dec ("radec") is driven along rows of constant declination round the Sun's place; its
FITS file has RA---SIN/DEC--SIN axes, and the peak's world coordinates agree with the fit.

On/off ("onoff") tracks the Sun and a reference 15 deg beside it in turn: the Sun's rise over the
reference stands far out of its error.

Usage: cross_scan_test.py <rotctld> <corvane-sim> <corvane-record> <corvane-calc> <setup> [cross|map|radec|onoff]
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
MODE = sys.argv[6] if len(sys.argv) > 6 else "cross"
HPBW = 4.7522  # the setup's beam (its 3 m dish at the hydrogen line), given to the simulator too
INJECTED_AZ, INJECTED_EL = 0.3, -0.2


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def site_with_the_sun_in_the_north():
    """Latitude 40 deg south of the Sun's declination, longitude where it is noon now (the
    declination from Cooper's approximation and noon from the UTC hour: a degree or two is enough)."""
    now = time.gmtime()
    declination = -23.44 * math.cos(math.radians(360 / 365 * (now.tm_yday + 10)))
    hours = now.tm_hour + now.tm_min / 60 + now.tm_sec / 3600
    longitude = (12 - hours) * 15
    longitude = (longitude + 180) % 360 - 180
    return "%.3f,%.3f,0" % (declination - 40, longitude)


failures = []
running = []
work = tempfile.mkdtemp()
try:
    rot_port, sim_port = free_port(), free_port()
    running.append(subprocess.Popen([ROTCTLD, "-m", "1", "-t", str(rot_port), "-T", "127.0.0.1"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    time.sleep(0.5)
    site = site_with_the_sun_in_the_north()
    sim = subprocess.Popen([SIM, "--port", str(sim_port), "--rate", "1024000", "--rotator", "127.0.0.1:%d" % rot_port,
                            "--site", site, "--pointing-error", "%g,%g" % (INJECTED_AZ, INJECTED_EL),
                            "--hpbw", str(HPBW)], stdout=subprocess.PIPE, text=True)
    running.append(sim)
    sim.stdout.readline()  # the sky follows ...
    sim.stdout.readline()  # listening on ...
    scan = ["--cross", "Sun", "--scan-half-length", "10"] if MODE == "cross" else \
        ["--on-off", "Sun", "--dwell", "5", "--off-azimuth", "15", "--duration", "45"] if MODE == "onoff" else \
        ["--map", "Sun", "--size", "16", "--step", "2"] + (["--frame", "RA/Dec"] if MODE == "radec" else [])
    r = subprocess.run([RECORD, "--rtl-tcp", "127.0.0.1:%d" % sim_port, "--rate", "1.024", "--tau", "0.05",
                        "--out", work, "--rotator", "127.0.0.1:%d" % rot_port, *scan, "--sun-radius", "0",
                        "--site", site, "--min-el", "0"],
                       capture_output=True, text=True, timeout=240)
    if r.returncode != 0:
        failures.append("the cross scan did not end as asked: %d %r" % (r.returncode, r.stderr[-600:]))
    powers = [f for f in os.listdir(work) if f.endswith("-power.csv")]
    pointings = [f for f in os.listdir(work) if f.endswith("-pointing.csv")]
    if len(powers) != 1 or len(pointings) != 1:
        failures.append("one power and one pointing recording: %r" % os.listdir(work))
    else:
        fits_path = os.path.join(work, "map.fits")
        a = subprocess.run([CALC, SETUP, "--analyse", os.path.join(work, powers[0]), "--format", "json",
                            *(["--fits", fits_path] if MODE in ("map", "radec") else [])],
                           capture_output=True, text=True, timeout=60)
        if a.returncode != 0:
            failures.append("the analysis failed: %d %r" % (a.returncode, a.stderr))
        else:
            rows = json.loads(a.stdout)
            measured = {k: float(v["Measured"]) for k, v in rows.items()}
            if MODE == "onoff":
                ratio, error = measured["on_off"], float(rows["on_off"]["Uncertainty"])
                print("on - off over off: %.4f +- %.4f; noise %s, radiometer equation %s"
                      % (ratio, error, rows["on_off_noise"]["Measured"], rows["on_off_noise"]["Predicted"]))
                if not (ratio > 1 and ratio > 20 * error):
                    failures.append("the Sun over the reference: %.4f +- %.4f" % (ratio, error))
                expected = []
            # The beam looks (0.3, -0.2) deg off: the correction to add is the opposite (across the
            # elevation axis, at the Sun's 50 deg, 0.3 cos 50). A map's beam is the dish's widened
            # by the gridding kernel, a third of it: sqrt(1 + 1/9).
            if MODE == "cross":
                expected = [("pointing_az", -INJECTED_AZ, HPBW / 10), ("pointing_el", -INJECTED_EL, HPBW / 10),
                            ("hpbw_az", HPBW, 0.02 * HPBW), ("hpbw_el", HPBW, 0.02 * HPBW)]
            if MODE == "radec":
                # The error turned onto the sky's axes by the parallactic angle: its size stays.
                beam = HPBW * math.sqrt(1 + 1 / 9)
                size = math.hypot(INJECTED_AZ * math.cos(math.radians(50)), INJECTED_EL)
                found = math.hypot(measured["pointing_ra"], measured["pointing_dec"])
                print("offset on the sky: %.4f (expected %.4f)" % (found, size))
                if abs(found - size) > HPBW / 10:
                    failures.append("the offset on the sky is %.4f, not %.4f" % (found, size))
                expected = [("beam_ra", beam, 0.03 * beam), ("beam_dec", beam, 0.03 * beam)]
            if MODE == "map":
                beam = HPBW * math.sqrt(1 + 1 / 9)
                expected = [("pointing_xel", -INJECTED_AZ * math.cos(math.radians(50)), HPBW / 10),
                            ("pointing_el", -INJECTED_EL, HPBW / 10),
                            ("beam_xel", beam, 0.03 * beam), ("beam_el", beam, 0.03 * beam)]
            for key, expected, within in expected:
                if abs(measured[key] - expected) > within:
                    failures.append("%s: %.4f, not %.4f within %.4f" % (key, measured[key], expected, within))
                print("%s: %.4f (expected %.4f)" % (key, measured[key], expected))
            if MODE in ("map", "radec"):
                # The FITS map read back: its axes, and the Sun's peak near the pixel of the
                # offsets found.
                check = subprocess.run(["/usr/bin/python3", "-c", """
import sys
from astropy.io import fits
from astropy.wcs import WCS
h = fits.open(sys.argv[1])[0]
w = WCS(h.header)
import numpy
iy, ix = numpy.unravel_index(numpy.nanargmax(h.data), h.data.shape)
x, y = w.pixel_to_world_values(ix, iy)
if sys.argv[2] == 'radec':
    assert h.header['CTYPE1'] == 'RA---SIN' and h.header['CTYPE2'] == 'DEC--SIN', h.header
    from astropy.coordinates import SkyCoord
    import astropy.units as u
    centre = SkyCoord(h.header['CRVAL1'] * u.deg, h.header['CRVAL2'] * u.deg)
    peak = SkyCoord(float(x) * u.deg, float(y) * u.deg)
    # The peak as offsets on the sky from the centre, east and north.
    dra, ddec = centre.spherical_offsets_to(peak)
    print(dra.deg, ddec.deg)
else:
    assert h.header['CTYPE1'].startswith('OFFSET-AZ') and h.header['CTYPE2'].startswith('OFFSET-EL'), h.header
    print(x, y)
""", fits_path, MODE], capture_output=True, text=True, timeout=60)
                if check.returncode != 0:
                    failures.append("the FITS map does not read back: %r" % check.stderr[-400:])
                else:
                    x, y = map(float, check.stdout.split())
                    fx, fy = (measured["pointing_ra"], measured["pointing_dec"]) if MODE == "radec" else \
                        (measured["pointing_xel"], measured["pointing_el"])
                    if abs(x - fx) > 0.5 or abs(y - fy) > 0.5:
                        failures.append("the FITS map's peak at (%.2f, %.2f), the fit's at (%.2f, %.2f)"
                                        % (x, y, fx, fy))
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
print("cross_scan_test: %d failed" % len(failures))
sys.exit(1 if failures else 0)
