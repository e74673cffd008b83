"""A cross scan from the Planner to the table, through the accessibility tree: Hamlib's dummy
rotator (rotctld -m 1), corvane-sim following it with a dish whose beam looks (0.3, -0.2) deg off
and a test source of its own where the dummy reaches it in seconds, a source of the user's at the
same place in the Planner. The Planner's "Cross scan" opens the Radiometer on it, Start runs the
scan, the run ends with it, and the table says the corrections, read as a screen reader reads it.

Usage: planner_cross_scan_test.py <Corvane executable> <rotctld> <corvane-sim> <reference setup>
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

import pyatspi

from corvane_e2e import click, running, wait_for

LAT, LON = 52.0, 5.0
HPBW = 4.7522  # the reference setup's 3 m dish at the hydrogen line
INJECTED_AZ, INJECTED_EL = 0.3, -0.2


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def local_sidereal_deg(unix):
    days = unix / 86400.0 - 10957.5
    return (280.46061837 + 360.98564736629 * days + LON) % 360


def radec_of(az, el, unix):
    """The place a horizon position points at (of date: a fraction of a degree from J2000, which
    the sky and the Planner both take, so it is the same place to both)."""
    a, e, p = math.radians(az), math.radians(el), math.radians(LAT)
    dec = math.asin(math.sin(p) * math.sin(e) + math.cos(p) * math.cos(e) * math.cos(a))
    ha = math.atan2(-math.sin(a) * math.cos(e), math.cos(p) * math.sin(e) - math.sin(p) * math.cos(e) * math.cos(a))
    return (local_sidereal_deg(unix) - math.degrees(ha)) % 360, math.degrees(dec)


def sun_az(unix):
    """The Sun's azimuth roughly (the Astronomical Almanac's low-precision formulas)."""
    n = unix / 86400.0 - 10957.5
    g = math.radians((357.528 + 0.9856003 * n) % 360)
    lam = math.radians((280.460 + 0.9856474 * n) % 360 + 1.915 * math.sin(g))
    eps = math.radians(23.439)
    ra = math.degrees(math.atan2(math.cos(eps) * math.sin(lam), math.cos(lam)))
    dec = math.asin(math.sin(eps) * math.sin(lam))
    ha = math.radians(local_sidereal_deg(unix) - ra)
    p = math.radians(LAT)
    return math.degrees(math.atan2(-math.sin(ha) * math.cos(dec),
                                   math.cos(p) * math.sin(dec) - math.sin(p) * math.cos(dec) * math.cos(ha))) % 360


def main(executable, rotctld, sim_path, reference):
    work = tempfile.mkdtemp()
    processes = []
    try:
        rot_port = free_port()
        processes.append(subprocess.Popen([rotctld, "-m", "1", "-t", str(rot_port), "-T", "127.0.0.1"],
                                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(0.5)
        # Low in the north-east or north-west, whichever keeps 60 deg or more from the Sun.
        now = time.time() + 120
        az = min((20, 340), key=lambda a: -abs(((sun_az(now) - a) + 180) % 360 - 180))
        ra, dec = radec_of(az, 35, now)
        sim = subprocess.Popen([sim_path, "--port", "0", "--rate", "1024000", "--rotator", "127.0.0.1:%d" % rot_port,
                                "--site", "%g,%g,0" % (LAT, LON), "--pointing-error", "%g,%g" % (INJECTED_AZ, INJECTED_EL),
                                "--hpbw", str(HPBW), "--test-source", "%.5f,%.5f,100000" % (ra, dec)],
                               stdout=subprocess.PIPE, text=True)
        processes.append(sim)
        sim.stdout.readline()  # the sky follows ...
        port = sim.stdout.readline().strip().rsplit(":", 1)[1]
        setup = json.load(open(reference))
        setup["tools"].update({
            "planner.latitude": str(LAT), "planner.longitude": str(LON), "planner.height": "0",
            "planner.timeZone": "", "planner.utcOffset": "0",
            "planner.user": "Scan,100000,1420,0,0,%.5f,%.5f" % (ra, dec),
            "radiometer.port": port, "radiometer.centre": "1420.405751768", "radiometer.rate": "1.024",
            "radiometer.tau": "0.05", "radiometer.channels": "256", "radiometer.spectrum": "1",
            "radiometer.folder": os.path.join(work, "night"),
            "pointing.rotator": "127.0.0.1:%d" % rot_port, "pointing.minEl": "0", "pointing.sunRadius": "10",
            "pointing.scanHalfLength": "10"})
        path = os.path.join(work, "station.corvane")
        json.dump(setup, open(path, "w"))
        with running(executable, path) as program:
            program.main_window()
            program.menu("Tools", "Planner\u2026")
            planner = program.window("Planner -- Corvane")
            cells = program.find(planner, "Sources", "table").queryTable()
            rows = {cells.getAccessibleAt(r, 0).name: r for r in range(cells.nRows)}
            click(cells.getAccessibleAt(rows["Scan"], 0))
            time.sleep(0.3)
            program.press("Cross scan", root=planner)
            radiometer = program.window("Radiometer -- Corvane")
            assert program.text_of("Target", root=radiometer) == "%.5f,%.5f" % (ra, dec)
            program.press("Start", root=radiometer)
            comparison = program.find(radiometer, "Measured beside predicted", "table")
            try:
                wait_for(lambda: comparison.queryTable().nRows >= 4, timeout=150,
                         what="the cross scan to be made and analysed")
            except AssertionError:
                state = find_by_description(radiometer, "What the rotator does")
                notes = find_by_description(radiometer, "How the analysis was made, or why it gave no answer")
                raise AssertionError("no table: %r; %r" % (state and state.name, notes and notes.name))
            t = comparison.queryTable()
            columns = [t.getColumnDescription(c) for c in range(t.nColumns)]
            read = {t.getAccessibleAt(r, 0).name: {columns[c]: t.getAccessibleAt(r, c).name for c in range(t.nColumns)}
                    for r in range(t.nRows)}
            az_row = read["Pointing correction in azimuth"]
            el_row = read["Pointing correction in elevation"]
            assert abs(float(az_row["Measured"]) + INJECTED_AZ) < HPBW / 10, az_row
            assert abs(float(el_row["Measured"]) + INJECTED_EL) < HPBW / 10, el_row
            beam = read["Beam width at half power, azimuth scan"]
            assert abs(float(beam["Measured"]) / HPBW - 1) < 0.03, beam
    finally:
        for p in processes:
            if p.poll() is None:
                p.send_signal(signal.SIGINT)
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    p.kill()
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


def find_by_description(root, description):
    return pyatspi.findDescendant(root, lambda n: n is not None and n.description == description and n.name)


if __name__ == "__main__":
    main(*sys.argv[1:])
