"""The Planner through the accessibility tree: opened from the Tools menu for the reference
station, Cas A's time to 5 sigma read from its table, and "Use" carrying its flux into the main
window.

Usage: planner_test.py <Corvane executable> <reference setup>
"""
import sys

from corvane_e2e import running, text, wait_for


def main(executable, setup):
    with running(executable, setup) as program:
        program.main_window()
        program.menu("Tools", "Planner\u2026")
        planner = program.window("Planner -- Corvane")
        table = program.find(planner, "Sources", "table").queryTable()
        columns = [table.getColumnDescription(c) for c in range(table.nColumns)]
        time_column = columns.index("Time to N\u03c3")
        rows = {table.getAccessibleAt(r, 0).name: r for r in range(table.nRows)}
        assert set(rows) >= {"Cas A", "Cyg A", "Tau A", "Vir A", "Sun", "Moon"}, rows
        time = table.getAccessibleAt(rows["Cas A"], time_column).name
        assert time.endswith(" ms") and 5 < float(time.split()[0]) < 30, time
        # The window is a window, every list is known by its label and reads its chosen item,
        # and each chart by a name and a description, as a screen reader meets them.
        assert planner.getRoleName() == "frame", planner.getRoleName()
        for name, chosen in [("Time zone", "America/Denver"), ("Flux scale", "2017 (Perley & Butler)"),
                             ("Switching", "total power"), ("Solve for", "integration time")]:
            combo = program.find(planner, name, "combo box")
            assert text(combo) == chosen, (name, text(combo))
        for name in ["Antenna", "Source"]:
            assert text(program.find(program.main_window(), name, "combo box")) in (
                "Dish Dia. (m)", " Flux (Jy)"), name
        for name in ["Elevation over the day", "SNR against integration time"]:
            chart = program.find(planner, name, "chart")
            assert chart.description, name
        program.press("Use", root=planner)
        wait_for(lambda: program.text_of("Source") not in ("", "10"), what="the flux in the main window")
        flux = float(program.text_of("Source"))
        assert 1300 < flux < 1800, flux
        assert program.text_of("Antenna Temperature  (Ta in K)").startswith("2.")
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main(*sys.argv[1:])
