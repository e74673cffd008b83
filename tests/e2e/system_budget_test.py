"""The System Budget window through the accessibility tree: opened from the Tools menu on the
reference station, its Tsys read, and "Use in main window" carrying it into the main window.

Usage: system_budget_test.py <Corvane executable> <reference setup>
"""
import re
import sys

import pyatspi

from corvane_e2e import running, wait_for


def main(executable, setup):
    with running(executable, setup) as program:
        program.main_window()
        program.menu("Tools", "System Budget\u2026")
        budget = program.window("System Budget -- Corvane")
        totals = wait_for(lambda: pyatspi.findDescendant(
            budget, lambda n: n is not None and re.search(r"Tsys [0-9.]+ K", n.name or "")), what="the totals")
        tsys = float(re.search(r"Tsys ([0-9.]+) K", totals.name).group(1))
        assert abs(tsys - 73.27) < 0.01, "budget Tsys %r" % totals.name
        program.press("Use in main window", root=budget)
        wait_for(lambda: program.text_of("System Temperature (K)") == "73.27", what="the main window's Tsys")
        assert program.text_of("Noise Figure (dB)").startswith("0.978"), program.text_of("Noise Figure (dB)")
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main(*sys.argv[1:])
