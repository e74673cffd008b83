"""corvane-record and corvane-sim as a user runs them: a night cut short by SIGTERM or by kill -9,
a source that never comes, a disk that fills, bad usage; each with its exit status and files.

Usage: record_test.py <corvane-record> <corvane-sim>
"""
import csv
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

RECORD, SIM = sys.argv[1], sys.argv[2]
failures = []
passed = [0]


def check(condition, what):
    if condition:
        passed[0] += 1
    else:
        failures.append(what)
        print("FAIL:", what)


running = []


class Sim:
    """corvane-sim on a free loopback port."""

    def __init__(self, *args):
        self.p = subprocess.Popen([SIM, "--port", "0", *args], stdout=subprocess.PIPE, text=True)
        running.append(self.p)
        self.port = int(self.p.stdout.readline().strip().rsplit(":", 1)[1])

    def stop(self):
        self.p.send_signal(signal.SIGINT)
        out = self.p.communicate(timeout=10)[0]
        return self.p.returncode, out


def power_rows(folder):
    files = glob.glob(os.path.join(folder, "*-power.csv"))
    if len(files) != 1:
        return None
    with open(files[0], newline="") as f:
        lines = [l for l in f.read().split("\n") if l and not l.startswith("#")]
    return list(csv.DictReader(lines))


def wait_for_rows(folder, count, timeout=60):
    """Waits until the recording in folder has count rows: the recording opens once the run's start
    is fixed, a second or more after it began (much more under a sanitizer)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        rows = power_rows(folder)
        if rows is not None and len(rows) >= count:
            return True
        time.sleep(0.1)
    return False


def record(*args, timeout=60):
    return subprocess.run([RECORD, *args], capture_output=True, text=True, timeout=timeout)


work = tempfile.mkdtemp()
try:
    # A run to its duration: exit 0, rows of 0.25 s, the sample count said.
    sim = Sim("--rate", "1024000")
    out = os.path.join(work, "duration")
    r = record("--rtl-tcp", "127.0.0.1:%d" % sim.port, "--rate", "1.024", "--duration", "3", "--tau", "0.25",
               "--out", out)
    check(r.returncode == 0, "a run to its duration exits 0: %r" % r.stderr)
    rows = power_rows(out)
    check(rows is not None and len(rows) == 12, "twelve rows of 0.25 s: %r" % (rows and len(rows)))
    check("3072000 samples, 0 lost" in r.stderr, "the end says what was measured: %r" % r.stderr)
    code, said = sim.stop()
    check(code == 0 and "corvane-sim: sent" in said, "the simulator says what it sent: %r" % said)

    # The receiver's controls through the protocol: the simulator logs each command as it came,
    # and the recording says what was set (30 dB asked, the R820T's nearest step 29.7 dB set).
    log = os.path.join(work, "commands.log")
    sim = Sim("--rate", "1024000", "--command-log", log)
    out = os.path.join(work, "controls")
    r = record("--rtl-tcp", "127.0.0.1:%d" % sim.port, "--rate", "1.024", "--duration", "1", "--tau", "0.25",
               "--gain", "30", "--ppm", "-3", "--bias-tee", "--out", out)
    check(r.returncode == 0, "a run with gain, ppm and bias tee exits 0: %r" % r.stderr)
    time.sleep(0.2)
    commands = open(log).read().split("\n") if os.path.exists(log) else []
    for sent in ["0x05 frequency_correction -3", "0x03 gain_mode 1", "0x04 gain 297", "0x0e bias_tee 1",
                 "0x08 agc 0", "0x02 sample_rate 1024000"]:
        check(sent in commands, "the server got %s: %r" % (sent, commands))
    heads = [l for l in open(glob.glob(os.path.join(out, "*-power.csv"))[0]).read().split("\n") if l.startswith("#")] \
        if glob.glob(os.path.join(out, "*-power.csv")) else []
    for said in ["# gain_dB: 29.7", "# frequency_correction_ppm: -3.0", "# bias_tee: on"]:
        check(said in heads, "the recording says %s: %r" % (said, heads))
    # Refused before the device is touched, with the reason.
    for args, why in [(["--gain", "60"], "outside the R820T's 0 to 49.6 dB"), (["--ppm", "250"], "radiometer.ppm")]:
        r = record("--rtl-tcp", "127.0.0.1:%d" % sim.port, "--duration", "1", "--out", out, *args, timeout=20)
        check(r.returncode in (1, 2) and why in r.stderr, "%s refused: %d %r" % (args, r.returncode, r.stderr))
    sim.stop()

    # SIGTERM in the middle: exit 0 and every row written is whole.
    sim = Sim("--rate", "1024000")
    out = os.path.join(work, "term")
    p = subprocess.Popen([RECORD, "--rtl-tcp", "127.0.0.1:%d" % sim.port, "--rate", "1.024", "--tau", "0.1",
                          "--out", out], stderr=subprocess.PIPE, text=True)
    running.append(p)
    check(wait_for_rows(out, 10), "a run writes its rows as it goes")
    p.send_signal(signal.SIGTERM)
    err = p.communicate(timeout=20)[1]
    check(p.returncode == 0, "SIGTERM ends cleanly with 0: %r" % err)
    rows = power_rows(out)
    check(rows and len(rows) >= 10 and all(r["power"] for r in rows), "the rows before SIGTERM are there")

    # kill -9 in the middle: every row on disk reads back whole.
    out = os.path.join(work, "kill")
    p = subprocess.Popen([RECORD, "--rtl-tcp", "127.0.0.1:%d" % sim.port, "--rate", "1.024", "--tau", "0.05",
                          "--out", out], stderr=subprocess.DEVNULL)
    running.append(p)
    check(wait_for_rows(out, 20), "a run writes its rows as it goes")
    p.kill()
    p.wait()
    paths = glob.glob(os.path.join(out, "*-power.csv"))
    text = open(paths[0]).read() if paths else ""
    check(text.endswith("\n"), "a killed recording ends on a whole row")
    rows = power_rows(out)
    check(rows and len(rows) >= 20 and all(len(r) == 8 and r["power"] for r in rows),
          "every flushed row of a killed recording reads back")
    sim.stop()

    # Frequency switching against a simulated line: the spectra say their tuning, signal and
    # reference in turn, and the reference's channels the offset higher.
    sim = Sim("--rate", "1024000", "--line-offset", "150000", "--line-fwhm", "50000", "--line-amplitude", "1",
              "--bandpass", "0.3")
    out = os.path.join(work, "switched")
    r = record("--rtl-tcp", "127.0.0.1:%d" % sim.port, "--rate", "1.024", "--duration", "6", "--channels", "1024",
               "--spectrum", "0.5", "--switch-by", "0.3", "--switch-every", "1", "--out", out)
    check(r.returncode == 0, "a switched run exits 0: %r" % r.stderr)
    spectra = glob.glob(os.path.join(out, "*-spectra.csv"))
    text = open(spectra[0]).read() if spectra else ""
    heads = [l for l in text.split("\n") if l.startswith("#")]
    tunings = [l.split(",")[3] for l in text.split("\n")[len(heads) + 1:] if l]
    check(any(h.startswith("# switching: reference at +0.300000 MHz, 1 s on each, the first 0.384 s") for h in heads),
          "the switching is said: %r" % heads[:4])
    check(set(tunings) == {"signal", "reference"} and len(tunings) >= 4, "both tunings recorded: %r" % tunings)
    sim.stop()

    # Nothing listening: exit 1 at once, with the reason.
    r = record("--rtl-tcp", "127.0.0.1:%d" % sim.port, "--out", os.path.join(work, "none"), timeout=20)
    check(r.returncode == 1 and "nothing is listening on 127.0.0.1:%d" % sim.port in r.stderr,
          "a source that never came: exit 1 and why: %d %r" % (r.returncode, r.stderr))

    # Bad usage: exit 2 with the input named.
    for args, said in [(["--tau", "0"], "radiometer.tau"), (["--channels", "100"], "radiometer.channels"),
                       (["--rate", "fast"], "radiometer.rate"), (["--soapy", "x", "--replay", "y"], "excludes"),
                       (["--switch-by", "1", "--switch-every", "0.3"], "radiometer.switchEvery"),
                       (["--replay", "night.sigmf-meta", "--switch-by", "1"], "radiometer.switchBy"),
                       (["--replay", "night.sigmf-meta", "--start", "2026-12-13 21:00"], "not a UTC time"),
                       (["--replay", "night.sigmf-meta", "--start", "2026-02-30T21:00:00Z"], "not a UTC time"),
                       (["--start", "2026-12-13T21:00:00Z"], "--start is the start of a recording"),
                       (["--bogus"], "bogus"), ([os.path.join(work, "missing.corvane")], "missing.corvane")]:
        r = record(*args, timeout=20)
        check(r.returncode == 2 and said in r.stderr, "bad usage %r: exit 2 naming it: %d %r" % (args, r.returncode, r.stderr))

    # A SoapySDR string that matches nothing: exit 1 with the reason; a broken recording to replay is an
    # unreadable input: exit 2 naming what is wrong.
    r = record("--soapy", "driver=nosuchdriver", "--out", os.path.join(work, "soapy"), timeout=20)
    check(r.returncode == 1 and 'no SoapySDR device matches "driver=nosuchdriver"' in r.stderr,
          "an unmatched device string: %d %r" % (r.returncode, r.stderr))
    open(os.path.join(work, "broken.sigmf-meta"), "w").write('{"global": {"core:datatype": "cu16_le"}}')
    open(os.path.join(work, "broken.sigmf-data"), "w").write("")
    r = record("--replay", os.path.join(work, "broken.sigmf-meta"), "--out", os.path.join(work, "replay"), timeout=20)
    check(r.returncode == 2 and '"cu16_le"' in r.stderr, "a recording of a wrong type: %d %r" % (r.returncode, r.stderr))

    # A recording that says neither its centre nor when it was made: replayed, said so, its files
    # named after it; given both, its files have them.
    open(os.path.join(work, "bare.sigmf-meta"), "w").write(
        '{"global": {"core:datatype": "cu8", "core:sample_rate": 250000}, "captures": [{"core:sample_start": 0}]}')
    open(os.path.join(work, "bare.sigmf-data"), "wb").write(bytes(range(256)) * 2000)
    for given, name in [([], "bare-replay-power.csv"),
                        (["--frequency", "1420.5", "--start", "2026-12-13T21:00:00Z"], "20261213T210000Z-power.csv")]:
        out = os.path.join(work, "bare-%d" % len(given))
        r = record("--replay", os.path.join(work, "bare.sigmf-meta"), "--tau", "0.1", "--out", out, *given, timeout=30)
        check(r.returncode == 0, "a bare recording replays: %d %r" % (r.returncode, r.stderr))
        check(("does not say when it was made" in r.stderr) == (not given), "the missing start said: %r" % r.stderr)
        check(("does not say its centre" in r.stderr) == (not given), "the missing centre said: %r" % r.stderr)
        check(os.path.exists(os.path.join(out, name)), "named %s: %r" % (name, os.listdir(out)))

    # A disk that fills: a 1 MB tmpfs in a mount namespace of its own (root only; not inside a
    # chroot, where the namespace's mounts cannot be made private).
    private = os.geteuid() == 0 and shutil.which("unshare") and subprocess.run(
        ["unshare", "-m", "true"], capture_output=True).returncode == 0
    if not private:
        print("record_test: the full-disk case skipped: no private mount namespace here")
    if private:
        sim = Sim("--rate", "1024000")
        script = ("mount -t tmpfs -o size=1m tmpfs %s && %s --rtl-tcp 127.0.0.1:%d --rate 1.024 --tau 0.01 "
                  "--channels 8192 --spectrum 0.05 --duration 30 --out %s/night; echo status $?; "
                  "tail -c 200 %s/night/*-power.csv | tail -n 1 | tr -cd , | wc -c"
                  % (work, RECORD, sim.port, work, work))
        os.makedirs(work, exist_ok=True)
        r = subprocess.run(["unshare", "-m", "sh", "-c", script], capture_output=True, text=True, timeout=60)
        check("status 3" in r.stdout and "the disk is full" in r.stderr,
              "a full disk: exit 3 and why: %r %r" % (r.stdout, r.stderr[-400:]))
        check(r.stdout.strip().endswith("7"), "the last row on a full disk is whole: %r" % r.stdout)
        sim.stop()
finally:
    for process in running:
        if process.poll() is None:
            process.kill()
            process.wait()
    shutil.rmtree(work, ignore_errors=True)

print("record_test: %d passed, %d failed" % (passed[0], len(failures)))
sys.exit(1 if failures else 0)
