"""Saves a picture of a tool window, opened from the Tools menu.

Usage: tool_screenshot.py <Corvane executable> <out.png> <menu item> <window caption> [setup file]
For example: tool_screenshot.py build/default/app/Corvane budget.png "System Budget\u2026"
             "System Budget -- Corvane" examples/reference-3m-station.corvane
"""
import subprocess
import sys
import time

from corvane_e2e import running, window_geometry


def main(executable, out, item, caption, *setup):
    with running(executable, *setup) as program:
        program.main_window()
        program.menu("Tools", item)
        program.window(caption)
        time.sleep(1)  # let the charts paint
        x, y, w, h = window_geometry(caption)
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), out], check=True)


if __name__ == "__main__":
    main(*sys.argv[1:])
