"""The Radiometer through the accessibility tree against the simulated receiver: opened from the
Tools menu, a field set through the accessibility interface, started, its strip chart and sample
count growing, stopped, and its recording on disk with rows of the integration set.
With a fourth argument it also saves a picture of the window there, a drift scan under way.

Usage: radiometer_test.py <Corvane executable> <corvane-sim> <reference setup> [picture.png]
"""
import glob
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

from corvane_e2e import running, wait_for, window_geometry

CAPTION = "Radiometer -- Corvane"


def samples(status):
    m = re.search(r"([0-9]+) samples, ([0-9]+) lost", status)
    return (int(m.group(1)), int(m.group(2))) if m else (0, 0)


def main(executable, sim_path, reference, picture=None):
    work = tempfile.mkdtemp()
    # The line's filter costs the simulator most of its time: only for the picture, so that a
    # simulator built for the sanitizers still keeps up with the clock.
    line = ["--line-offset", "150000", "--line-fwhm", "40000", "--line-amplitude", "0.5"] if picture else []
    sim = subprocess.Popen([sim_path, "--port", "0", "--rate", "1024000", "--bump-amplitude", "0.6",
                            "--bump-fwhm", "8", "--bump-centre", "6", *line],
                           stdout=subprocess.PIPE, text=True)
    try:
        port = sim.stdout.readline().strip().rsplit(":", 1)[1]
        setup = json.load(open(reference))
        setup["tools"].update({"radiometer.port": port, "radiometer.rate": "1.024", "radiometer.tau": "0.5",
                               "radiometer.channels": "1024", "radiometer.spectrum": "1",
                               "radiometer.folder": os.path.join(work, "night")})
        path = os.path.join(work, "station.corvane")
        json.dump(setup, open(path, "w"))
        with running(executable, path) as program:
            program.main_window()
            program.menu("Tools", "Radiometer\u2026")
            window = program.window(CAPTION)
            label = wait_for(lambda: pyatspi.findDescendant(window, lambda n: n is not None and n.description ==
                                                           "Status of the run"), what="the status line")

            def status():
                return label.name

            strip = program.find(window, "Total power against UTC")
            assert status() == "Not measuring.", status()
            # The integration set as a screen reader sets it, through the accessibility interface:
            # the run's rows (counted below) are of the 0.1 s given here, not the setup's 0.5 s.
            program.set_text("Integration", "0.1", root=window)
            program.press("Start", root=window)
            wait_for(lambda: samples(status())[0] > 0, timeout=20, what="samples to come")
            first = samples(status())[0]
            wait_for(lambda: samples(status())[0] > first + 2000000, timeout=20, what="the sample count to grow")
            assert "rtl_tcp 127.0.0.1:%s" % port in status(), status()
            # The recording opens once the run's start in UTC is fixed, a few seconds in.
            wait_for(lambda: "recording " + os.path.join(work, "night") in status(), timeout=10,
                     what="the recording to open")
            if picture:
                time.sleep(9)  # the bump passes
                x, y, w, h = window_geometry(CAPTION)
                subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), picture],
                               check=True)
            program.press("Stop", root=window)
            wait_for(lambda: "finished" in status(), timeout=20, what="the run to end")
            received, lost = samples(status())
            assert lost == 0, status()
            assert strip.name == "Total power against UTC"
        files = glob.glob(os.path.join(work, "night", "*-power.csv"))
        assert len(files) == 1, files
        rows = [l for l in open(files[0]) if l[0].isdigit()]
        # One row each 0.1 s of the samples counted (the last, partial integration is not written).
        assert abs(len(rows) - received / 102400) <= 1, (len(rows), received)
        spectra = glob.glob(os.path.join(work, "night", "*-spectra.csv"))
        assert len(spectra) == 1 and sum(1 for l in open(spectra[0]) if l[0].isdigit()) >= 2, spectra
    finally:
        sim.send_signal(signal.SIGINT)
        sim.wait(timeout=10)
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main(*sys.argv[1:])
