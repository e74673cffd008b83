"""A drift scan from the Planner to the table, through the accessibility tree: a source of our own
placed so that it transits a minute from now, for a station whose beam it crosses in seconds; the
Planner's "Record drift scan" has the Radiometer wait, record the simulated receiver (a bump as
wide as the predicted drift, centred on the predicted transit, as high as the predicted rise),
fit it and set it beside the prediction, and the table is read as a screen reader reads it.

Usage: drift_scan_test.py <Corvane executable> <corvane-calc> <corvane-sim> <reference setup>
"""
import datetime
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

from corvane_e2e import click, running, wait_for

LONGITUDE = -105.27
SCAN_MARGIN = 3  # drift times recorded on each side of the transit


def ra_transiting_at(when):
    """The J2000 right ascension (deg) on the site's meridian at `when` (UTC): mean sidereal time
    (IAU 1982) less the precession in right ascension since J2000 at the equator (3.075 s a year).
    Good to a few seconds of time, which is all the test needs: the Planner predicts the transit
    that the simulator is told of."""
    days = (when - datetime.datetime(2000, 1, 1, 12, tzinfo=datetime.timezone.utc)).total_seconds() / 86400
    gmst = 280.46061837 + 360.98564736629 * days
    precession = 3.075 * 15 / 3600 * days / 365.25
    return (gmst + LONGITUDE - precession) % 360


def main(executable, calc, sim_path, reference):
    work = tempfile.mkdtemp()
    setup = json.load(open(reference))
    # A 60 m dish at 10 GHz: a beam of a few hundredths of a degree, crossed in seconds.
    setup["fields"].update({"OprFreq": "10000", "AntennaInput": "60"})
    setup["tools"].update({"planner.timeZone": "", "planner.utcOffset": "0", "planner.user": ""})
    path = os.path.join(work, "station.corvane")

    def write(**tools):
        setup["tools"].update(tools)
        json.dump(setup, open(path, "w"))

    write()
    row = lambda: next(s for s in json.loads(subprocess.run(
        [calc, path, "--sources", "--format", "json"], capture_output=True, text=True, check=True).stdout)
        if s["Source"] == "Scan")
    # The drift first, from a source anywhere on the equator; then the source moved to transit
    # when the Radiometer has had time to open.
    write(**{"planner.user": "Scan,100,10000,0,0,0,0", "planner.date": datetime.date.today().isoformat()})
    drift = float(row()["Drift scan (s)"])
    assert 2 < drift < 30, drift
    transit = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=SCAN_MARGIN * drift + 30)
    write(**{"planner.user": "Scan,100,10000,0,0,%.5f,0" % ra_transiting_at(transit),
             "planner.date": transit.date().isoformat()})
    scan = row()
    tsys = float(json.loads(subprocess.run([calc, path, "--format", "json"], capture_output=True, text=True,
                                           check=True).stdout)["results"]["SystemTemp"]["text"])
    rise = float(scan["Ta (K)"]) / tsys
    sim = subprocess.Popen([sim_path, "--port", "0", "--rate", "250000", "--bump-amplitude", "%.6f" % rise,
                            "--bump-fwhm", "%.3f" % drift, "--bump-centre", "%.3f" % (SCAN_MARGIN * drift)],
                           stdout=subprocess.PIPE, text=True)
    try:
        port = sim.stdout.readline().strip().rsplit(":", 1)[1]
        # The receiver tunes to an IF below the 10 GHz sky (a down-converter in front of it).
        write(**{"radiometer.port": port, "radiometer.centre": "1420", "radiometer.rate": "0.25", "radiometer.tau": "0.2",
                 "radiometer.channels": "256", "radiometer.spectrum": "1",
                 "radiometer.folder": os.path.join(work, "night")})
        with running(executable, path) as program:
            program.main_window()
            program.menu("Tools", "Planner\u2026")
            planner = program.window("Planner -- Corvane")
            table = program.find(planner, "Sources", "table")
            cells = table.queryTable()
            rows = {cells.getAccessibleAt(r, 0).name: r for r in range(cells.nRows)}
            click(cells.getAccessibleAt(rows["Scan"], 0))
            time.sleep(0.3)
            program.press("Record drift scan", root=planner)
            radiometer = program.window("Radiometer -- Corvane")
            schedule = wait_for(lambda: find_by_description(radiometer, "The drift scan to be recorded"),
                                what="the schedule")
            assert schedule.name.startswith("Drift scan of Scan: recording from"), schedule.name
            comparison = program.find(radiometer, "Measured beside predicted", "table")
            notes = find_by_description(radiometer, "How the analysis was made, or why it gave no answer")
            status = find_by_description(radiometer, "Status of the run")
            try:
                wait_for(lambda: comparison.queryTable().nRows >= 4, timeout=2 * SCAN_MARGIN * drift + 90,
                         what="the scan to be recorded and analysed")
            except AssertionError:
                banner = find_by_description(radiometer, "What needs attention")
                raise AssertionError("no table: %r; %r; %r; %r" % (notes.name, status.name, schedule.name,
                                                                  banner and banner.name))
            t = comparison.queryTable()
            columns = [t.getColumnDescription(c) for c in range(t.nColumns)]
            read = {t.getAccessibleAt(r, 0).name: {columns[c]: t.getAccessibleAt(r, c).name for c in range(t.nColumns)}
                    for r in range(t.nRows)}
            hpbw = read["Beam width at half power"]
            assert abs(float(hpbw["Measured"]) / float(hpbw["Predicted"]) - 1) < 0.05, hpbw
            late = read["Transit, seconds after the predicted one"]
            assert abs(float(late["Measured"])) < 2, late
            rise_row = read["Rise on the source, T_A / Tsys"]
            assert abs(float(rise_row["Measured"]) / rise - 1) < 0.05, rise_row
            assert hpbw["What it usually means"] == "Measurement and prediction agree.", hpbw
    finally:
        sim.send_signal(signal.SIGINT)
        sim.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


def find_by_description(root, description):
    """A shown label by what it is for (its text is its name)."""
    return pyatspi.findDescendant(root, lambda n: n is not None and n.description == description and n.name)


if __name__ == "__main__":
    main(*sys.argv[1:])
