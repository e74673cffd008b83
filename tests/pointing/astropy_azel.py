#!/usr/bin/python3
# Reference azimuths and elevations for pointing/where_to_point's tests, from astropy (Debian's
# python3-astropy 5.2.1). Run once: `/usr/bin/python3 tests/pointing/astropy_azel.py`; its lines
# are the tables in where_to_point_test.cpp: first without refraction (pressure 0), then, after
# "refracted:", with the radio refraction of a standard atmosphere. Astropy's bundled IERS
# tables only (no download), so UT1-UTC and polar motion come from the IERS-B table it ships,
# which covers the dates below (UT1-UTC there within 0.09 s).
# Azimuth from north through east.
from astropy.utils import iers

iers.conf.auto_download = False

import astropy.units as u
from astropy.coordinates import AltAz, EarthLocation, SkyCoord, get_body
from astropy.time import Time

site = EarthLocation.from_geodetic(lon=5.0 * u.deg, lat=52.0 * u.deg, height=50.0 * u.m)

# The calibrators' J2000 positions as planning/sources.cpp holds them (taken as ICRS).
fixed = {
    "Cas A": (350.8500, 58.8150),
    "Cyg A": (299.8682, 40.7339),
    "Tau A": (83.6331, 22.0145),
}
rows = []
for utc in ("2022-10-01T23:00:00", "2022-06-21T03:30:00"):
    t = Time(utc, scale="utc")
    frame = AltAz(obstime=t, location=site, pressure=0 * u.hPa)
    for name, (ra, dec) in fixed.items():
        c = SkyCoord(ra=ra * u.deg, dec=dec * u.deg, frame="icrs").transform_to(frame)
        rows.append((name, utc, c.az.deg, c.alt.deg))
    c = SkyCoord(l=30.0 * u.deg, b=0.0 * u.deg, frame="galactic").transform_to(frame)
    rows.append(("l=30 b=0", utc, c.az.deg, c.alt.deg))
for utc in ("2022-10-01T11:00:00", "2022-06-21T09:00:00"):
    t = Time(utc, scale="utc")
    frame = AltAz(obstime=t, location=site, pressure=0 * u.hPa)
    c = get_body("sun", t, site).transform_to(frame)
    rows.append(("Sun", utc, c.az.deg, c.alt.deg))
    c = get_body("moon", t, site).transform_to(frame)
    rows.append(("Moon", utc, c.az.deg, c.alt.deg))
for name, utc, az, el in rows:
    print(f'{{"{name}", "{utc}Z", {az:.5f}, {el:.5f}}},')

# With refraction: the standard atmosphere where_to_point.cpp assumes (the site's pressure from
# its height with a scale height of 29.3 m/K x 288.15 K, 15 C, 50 % humidity) at 21 cm, which
# astropy, like ERFA, bends by the radio formula.
import math

print("refracted:")
pressure = 1013.25 * math.exp(-50.0 / (29.3 * 288.15))
for utc in ("2022-10-01T23:00:00", "2022-06-21T03:30:00"):
    t = Time(utc, scale="utc")
    frame = AltAz(obstime=t, location=site, pressure=pressure * u.hPa, temperature=15 * u.deg_C,
                  relative_humidity=0.5, obswl=21.1061 * u.cm)
    for name in ("Tau A", "Cyg A"):
        ra, dec = fixed[name]
        c = SkyCoord(ra=ra * u.deg, dec=dec * u.deg, frame="icrs").transform_to(frame)
        print(f'{{"{name}", "{utc}Z", {c.az.deg:.5f}, {c.alt.deg:.5f}}},')
