"""Writes a month of total-power rows (10 million at 0.25 s by default) as corvane-record writes
them, with Cas A drifting through the reference station's beam in the middle of the month at its
transit of 2026-12-13, for the benchmark of corvane-calc --analyse at a user's scale.

Usage: month_of_rows.py <power.csv> <rows>
"""
import datetime, math, random, sys
path, rows = sys.argv[1], int(sys.argv[2])
step = 0.25
centre = datetime.datetime(2026, 12, 13, 0, 30, tzinfo=datetime.timezone.utc).timestamp()
start = centre - rows * step / 2
noise = random.Random(3)
days = {}
with open(path, "w") as out:
    out.write("# Corvane total-power recording (benchmark)\n# start_utc: %s\n" %
              datetime.datetime.fromtimestamp(start, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%S.000Z"))
    out.write("utc,elapsed_s,power,adc_rms,clipped_fraction,samples,flags,lost_samples\n")
    lines = []
    for k in range(rows):
        t = k * step
        when = start + t
        day = int(when // 86400)
        if day not in days:
            days[day] = datetime.datetime.fromtimestamp(day * 86400, datetime.timezone.utc).strftime("%Y-%m-%d")
        s = when - day * 86400
        whole = int(s)
        u = (when - centre) / 1200
        p = 1000 * (1 + 0.3 * math.exp(-4 * math.log(2) * u * u) + noise.gauss(0, 0.005))
        lines.append("%sT%02d:%02d:%02d.%03dZ,%.2f,%.6f,10,0,600000,,\n" % (
            days[day], whole // 3600, whole // 60 % 60, whole % 60, int(round((s - whole) * 1000)), t, p))
        if len(lines) == 100000:
            out.write("".join(lines))
            lines = []
    out.write("".join(lines))
