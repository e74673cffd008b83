"""Saves a picture of the main window after a calculation.

Usage: screenshot.py <Corvane executable> <out.png> [source item] [LABEL=TEXT ...]
With LABEL=TEXT pairs, the fields named by their labels get those texts after the first
calculation and the window is calculated again before the picture (an error box is closed).
"""
import subprocess
import sys
import time

from corvane_e2e import MAIN_CAPTION, running, wait_for, window_geometry


def main(executable, out, source=None, *changes):
    with running(executable) as program:
        program.main_window()
        if source:
            program.pick("Source", source)
        button = program.press("Calculate")
        wait_for(lambda: button.name == "Re-Calculate", what="the calculation")
        if changes:
            for change in changes:
                label, text = change.split("=", 1)
                program.set_text(label, text)
            program.press("Re-Calculate")
            time.sleep(0.5)
            for window in program.windows():
                if window.getRoleName() in ("alert", "dialog"):
                    program.press("OK", root=window)
        time.sleep(0.5)  # let the charts repaint
        x, y, w, h = window_geometry(MAIN_CAPTION)
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), out], check=True)


if __name__ == "__main__":
    main(*sys.argv[1:])
