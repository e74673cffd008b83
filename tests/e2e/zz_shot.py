import subprocess, sys, time
from corvane_e2e import running, window_geometry
with running(sys.argv[1], *sys.argv[3:]) as p:
    p.main_window()
    p.menu("Tools", "System Budget\u2026")
    p.window("System Budget -- Corvane")
    time.sleep(1)
    x, y, w, h = window_geometry("System Budget -- Corvane")
    subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), sys.argv[2]], check=True)
