"""Two minutes at 2.4 MS/s from corvane-sim into corvane-record: every sample the simulator sent
is counted, none lost.

Usage: two_minutes_test.py <corvane-record> <corvane-sim> [seconds, default 120]
"""
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

RECORD, SIM = sys.argv[1], sys.argv[2]
SECONDS = float(sys.argv[3]) if len(sys.argv) > 3 else 120.0
RATE = 2400000

work = tempfile.mkdtemp()
try:
    n = int(SECONDS * RATE)
    sim = subprocess.Popen([SIM, "--port", "0", "--rate", str(RATE), "--stop-after", str(n)],
                           stdout=subprocess.PIPE, text=True)
    port = sim.stdout.readline().strip().rsplit(":", 1)[1]
    record = subprocess.Popen([RECORD, "--rtl-tcp", "127.0.0.1:" + port, "--rate", "2.4", "--tau", "1",
                               "--out", work], stderr=subprocess.PIPE, text=True)
    said = sim.communicate(timeout=SECONDS + 60)[0]
    sent = int(re.search(r"sent ([0-9]+) samples, dropped ([0-9]+)", said).group(1))
    time.sleep(1)
    record.send_signal(signal.SIGINT)
    err = record.communicate(timeout=30)[1]
    m = re.search(r"; ([0-9]+) samples, ([0-9]+) lost", err)
    ok = m is not None and int(m.group(1)) == sent == n and int(m.group(2)) == 0
    print("sent %d, counted %s, lost %s" % (sent, m and m.group(1), m and m.group(2)))
    if not ok:
        print(err[-2000:])
    print("two_minutes: %d passed, %d failed" % (1 if ok else 0, 0 if ok else 1))
    sys.exit(0 if ok else 1)
finally:
    shutil.rmtree(work, ignore_errors=True)
