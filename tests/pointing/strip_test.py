"""A strip along the Galactic plane through the real programs: Hamlib's dummy rotator, corvane-sim
with the test Galaxy's hydrogen line where the beam looks (a flat rotation curve of 220 km/s at
8.5 kpc), corvane-record visiting l = 30, 34 and 38 deg at b = 0 and dwelling on each, and
corvane-calc averaging each dwell's spectra in the LSRK frame and fitting the edge of the
tangent point's emission. At l = 30 deg that edge is V0 (1 - sin l) = 110 km/s; the channels are
1 kHz, 0.211 km/s, and the edge must come within one of it. The site puts l = 30 deg about 55 deg
high in the south now, and the band is centred where v_LSRK = 125 km/s is seen now.

Usage: strip_test.py <rotctld> <corvane-sim> <corvane-record> <corvane-calc> <setup>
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

from astropy.utils import iers

iers.conf.auto_download = False
iers.conf.iers_degraded_accuracy = "ignore"

import astropy.units as u  # noqa: E402
from astropy.coordinates import EarthLocation, SkyCoord  # noqa: E402
from astropy.time import Time  # noqa: E402

ROTCTLD, SIM, RECORD, CALC, SETUP = sys.argv[1:6]
REST_HZ = 1420405751.768
C_KMS = 299792.458
CHANNEL_KMS = 1e3 / REST_HZ * C_KMS  # a 1 kHz channel


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def lsrk_correction(place, site, when):
    """What is added to a topocentric velocity for the LSRK: the observer's barycentric motion
    (astropy) and the Sun's 20 km/s toward RA 18h, Dec +30 (B1900), both along the line of sight."""
    bary = place.radial_velocity_correction(kind="barycentric", obstime=when, location=site).to(u.km / u.s).value
    apex = SkyCoord(ra=270 * u.deg, dec=30 * u.deg, frame="fk4", equinox="B1900").icrs
    return bary + 20 * math.cos(place.separation(apex).rad)


failures = []
running = []
work = tempfile.mkdtemp()
try:
    place = SkyCoord(l=30 * u.deg, b=0 * u.deg, frame="galactic").icrs
    now = Time.now()
    latitude = place.dec.deg + 35
    longitude = ((place.ra.deg - now.sidereal_time("mean", longitude=0).deg + 180) % 360) - 180
    site_text = "%.4f,%.4f,100" % (latitude, longitude)
    site = EarthLocation.from_geodetic(lon=longitude * u.deg, lat=latitude * u.deg, height=100 * u.m)
    centre_mhz = REST_HZ * (1 - (125 - lsrk_correction(place, site, now)) / C_KMS) / 1e6
    rot_port, sim_port = free_port(), free_port()
    running.append(subprocess.Popen([ROTCTLD, "-m", "1", "-t", str(rot_port), "-T", "127.0.0.1"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    time.sleep(0.5)
    sim = subprocess.Popen([SIM, "--port", str(sim_port), "--rate", "256000", "--rotator", "127.0.0.1:%d" % rot_port,
                            "--site", site_text, "--galaxy", "--tsys", "100"], stdout=subprocess.PIPE, text=True)
    running.append(sim)
    for _ in range(3):  # the sky follows ..., the line ..., listening on ...
        if "listening" in sim.stdout.readline():
            break
    r = subprocess.run([RECORD, "--rtl-tcp", "127.0.0.1:%d" % sim_port, "--rate", "0.256", "--frequency",
                        "%.9f" % centre_mhz, "--channels", "256", "--spectrum", "2", "--tau", "1", "--out", work,
                        "--rotator", "127.0.0.1:%d" % rot_port, "--strip", "30,38", "--step", "4", "--dwell", "12",
                        "--site", site_text, "--min-el", "0"], capture_output=True, text=True, timeout=240)
    if r.returncode != 0:
        failures.append("the strip did not end as asked: %d %r" % (r.returncode, r.stderr[-600:]))
    powers = [f for f in os.listdir(work) if f.endswith("-power.csv")]
    if len(powers) != 1:
        failures.append("one power recording: %r" % os.listdir(work))
    else:
        pv = os.path.join(work, "pv.fits")
        a = subprocess.run([CALC, SETUP, "--analyse", os.path.join(work, powers[0]), "--format", "json", "--set",
                            "radiometer.lineFree=130..160", "--set", "radiometer.lineOrder=0", "--fits", pv],
                           capture_output=True, text=True, timeout=60)
        if a.returncode != 0:
            failures.append("the analysis failed: %d %r" % (a.returncode, a.stderr))
        else:
            rows = json.loads(a.stdout)
            print(json.dumps(rows, indent=1))
            terminal = rows.get("l30.00_terminal", {}).get("value", "none")
            if terminal == "none" or abs(float(terminal) - 110) > CHANNEL_KMS:
                failures.append("the terminal velocity at l = 30 deg is %s, not 110 km/s within %.3f"
                                % (terminal, CHANNEL_KMS))
            check = subprocess.run(["/usr/bin/python3", "-c", """
import sys
from astropy.io import fits
from astropy.wcs import WCS
h = fits.open(sys.argv[1])[0]
assert h.header['CTYPE1'] == 'GLON' and h.header['CTYPE2'].startswith('VRAD'), h.header
assert h.header['SPECSYS'] == 'LSRK', h.header
w = WCS(h.header)
print(h.data.shape[1], *w.pixel_to_world_values(h.data.shape[1] - 1, 0))
""", pv], capture_output=True, text=True, timeout=60)
            if check.returncode != 0:
                failures.append("the position-velocity FITS does not read back: %r" % check.stderr[-400:])
            else:
                columns, lon, _ = check.stdout.split()
                if int(columns) != 3 or abs(float(lon) - 30) > 0.1:
                    failures.append("the position-velocity diagram: %s columns, the last at l = %s" % (columns, lon))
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
print("strip_test: %d failed" % len(failures))
sys.exit(1 if failures else 0)
