#!/usr/bin/python3
"""Reads the FITS files fits_examples writes with astropy and checks their world coordinates
against formulas written out here, independently of the writer:
  - SIN (orthographic) deprojection and the native-to-celestial rotation from Calabretta &
    Greisen 2002 (A&A 395, 1077), eqs. (2), (38)-(41) with xi = eta = 0;
  - the CAR (plate carree) grid with its reference on the equator, ibid. §5.2.3;
  - linear spectral axes and V = c (nu0 - nu) / nu0 for radio velocity, Greisen et al. 2006
    (A&A 446, 747), Table 1;
and that each file passes astropy's FITS Standard verification.

usage: fits_readback.py FITS_EXAMPLES_PROGRAM
"""
import math
import subprocess
import sys
import tempfile
import warnings

from astropy.io import fits
from astropy.time import Time
from astropy.wcs import WCS, FITSFixedWarning

TOLERANCE_DEG = 1e-6
C_M_S = 299792458.0
HI_REST_HZ = 1420405751.768
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def near(got, expected, tol, what):
    check(abs(got - expected) <= tol, f"{what}: got {got!r}, expected {expected!r}")


def arg(x, y):
    # Paper II's arg(x, y): the angle of the point (x, y).
    return math.atan2(y, x)


def sin_pixel_to_radec(col, row, crpix, crval, cdelt):
    """0-based pixel -> (RA, Dec) in degrees for RA---SIN/DEC--SIN, LONPOLE 180."""
    x = cdelt[0] * (col + 1 - crpix[0])
    y = cdelt[1] * (row + 1 - crpix[1])
    r = math.hypot(x, y)
    phi = arg(-y, x)
    theta = math.acos(math.radians(r))
    a0, d0, phip = math.radians(crval[0]), math.radians(crval[1]), math.pi
    ra = a0 + arg(math.sin(theta) * math.cos(d0) - math.cos(theta) * math.sin(d0) * math.cos(phi - phip),
                  -math.cos(theta) * math.sin(phi - phip))
    dec = math.asin(math.sin(theta) * math.sin(d0) + math.cos(theta) * math.cos(d0) * math.cos(phi - phip))
    return math.degrees(ra) % 360.0, math.degrees(dec)


def open_checked(folder, name):
    hdul = fits.open(f"{folder}/{name}")
    try:
        hdul.verify("exception")
        check(True, f"{name} passes the FITS Standard verification")
    except Exception as e:  # noqa: BLE001 - any verification failure is reported
        check(False, f"{name} passes the FITS Standard verification: {e}")
    return hdul


def world(header, *pixel):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", FITSFixedWarning)  # MJD-OBS filled in from DATE-OBS
        values = WCS(header).pixel_to_world_values(*pixel)
    return [float(values)] if len(pixel) == 1 else [float(v) for v in values]


def check_observation(header, name):
    check(header["TELESCOP"] == "Corvane test dish 3 m", f"{name} TELESCOP")
    check(header["OBSERVER"] == "O'Brien", f"{name} OBSERVER keeps its quote")
    check(header["DATE-OBS"] == "2025-12-14T12:20:00.250", f"{name} DATE-OBS is {header['DATE-OBS']}")
    check(header["TIMESYS"] == "UTC", f"{name} TIMESYS")
    near(header["OBSGEO-B"], 52.5, 0, f"{name} OBSGEO-B")
    near(header["OBSGEO-L"], 13.25, 0, f"{name} OBSGEO-L")
    near(header["OBSGEO-H"], 40.0, 0, f"{name} OBSGEO-H")
    near(header["FREQ"], 1420.4e6, 0, f"{name} FREQ")
    near(header["BMAJ"], 4.9, 0, f"{name} BMAJ")
    history = [str(h) for h in header.get("HISTORY", [])]
    check(any(h.startswith("Written by Corvane") for h in history), f"{name} HISTORY names the program")
    check(any("441 integrations" in h for h in history), f"{name} HISTORY keeps the caller's line")


def check_equatorial(folder):
    with open_checked(folder, "map_equatorial.fits") as hdul:
        h, data = hdul[0].header, hdul[0].data
        check(h["CTYPE1"] == "RA---SIN" and h["CTYPE2"] == "DEC--SIN", "equatorial CTYPEs")
        check(h["RADESYS"] == "ICRS" and h["BUNIT"] == "K", "equatorial RADESYS and BUNIT")
        check(h["CDELT1"] < 0, "RA grows to the left (CDELT1 < 0)")
        check_observation(h, "map_equatorial.fits")
        check(data.shape == (15, 21), f"map shape {data.shape}")
        check(math.isnan(data[3, 2]), "the unsampled pixel reads as NaN")
        check(data[7, 10] == 7 * 21 + 10, "values are row-major, first axis fastest")
        crpix, crval, cdelt = (11.0, 8.0), (83.633, 22.0145), (-0.5, 0.5)
        ra, dec = world(h, 10, 7)
        near(ra, 83.633, 1e-12, "centre pixel RA")
        near(dec, 22.0145, 1e-12, "centre pixel Dec")
        for col, row in [(0, 0), (20, 14), (0, 14), (20, 0), (3, 11)]:
            expected = sin_pixel_to_radec(col, row, crpix, crval, cdelt)
            got = world(h, col, row)
            near(got[0], expected[0], TOLERANCE_DEG, f"SIN pixel ({col}, {row}) RA")
            near(got[1], expected[1], TOLERANCE_DEG, f"SIN pixel ({col}, {row}) Dec")


def check_galactic(folder):
    for name, b0 in [("map_galactic.fits", 0.0), ("map_galactic_b2.fits", 2.0)]:
        with open_checked(folder, name) as hdul:
            h = hdul[0].header
            check(h["CTYPE1"] == "GLON-CAR" and h["CTYPE2"] == "GLAT-CAR", f"{name} CTYPEs")
            check(h["CRVAL2"] == 0.0, f"{name} keeps the CAR reference on the equator")
            # A rectilinear grid: l and b are linear in the pixel, centred on (30, b0).
            for col, row in [(10, 7), (0, 0), (20, 14), (4, 13)]:
                l, b = world(h, col, row)
                near(l, 30.0 - 0.5 * (col - 10), TOLERANCE_DEG, f"{name} pixel ({col}, {row}) l")
                near(b, b0 + 0.5 * (row - 7), TOLERANCE_DEG, f"{name} pixel ({col}, {row}) b")


def check_offsets(folder):
    with open_checked(folder, "map_offsets.fits") as hdul:
        h = hdul[0].header
        check(h["CTYPE1"] == "OFFSET-AZ" and h["CTYPE2"] == "OFFSET-EL", "offset map CTYPEs")
        check(h["BUNIT"] == "counts", "offset map BUNIT")
        for col, row in [(10, 7), (0, 0), (20, 14)]:
            x, y = world(h, col, row)
            near(x, 0.5 * (col - 10), TOLERANCE_DEG, f"offset pixel ({col}, {row}) azimuth offset")
            near(y, 0.5 * (row - 7), TOLERANCE_DEG, f"offset pixel ({col}, {row}) elevation offset")


def check_spectra(folder):
    with open_checked(folder, "spectrum_vrad.fits") as hdul:
        h = hdul[0].header
        check(h["CTYPE1"] == "VRAD" and h["CUNIT1"] == "m/s", "VRAD axis in m/s")
        check(h["SPECSYS"] == "LSRK", "VRAD SPECSYS")
        near(h["RESTFRQ"], HI_REST_HZ, 0, "RESTFRQ")
        near(world(h, 200)[0], 72000.0, 1e-6, "channel 200 radio velocity (m/s)")
        near(world(h, 128)[0], 0.0, 1e-6, "reference channel radio velocity (m/s)")
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", FITSFixedWarning)
            w = WCS(h)
            w.wcs.sptr("FREQ")
            nu = float(w.pixel_to_world_values(200))
        near(nu, HI_REST_HZ * (1 - 72000.0 / C_M_S), 1e-3, "channel 200 as frequency, from RESTFRQ (Hz)")
        check(h.get("HISTORY") is not None, "spectrum HISTORY")
    with open_checked(folder, "spectrum_freq.fits") as hdul:
        h = hdul[0].header
        check(h["CTYPE1"] == "FREQ" and h["CUNIT1"] == "Hz", "FREQ axis in Hz")
        check(h["SPECSYS"] == "TOPOCENT" and h["BUNIT"] == "counts", "FREQ SPECSYS and BUNIT")
        near(world(h, 100)[0], 1419.4e6 + 100 * 2.4e6 / 256, 1e-3, "channel 100 frequency (Hz)")
        check(len(hdul[0].data) == 256, "256 channels")


def check_pv(folder):
    with open_checked(folder, "pv_strip.fits") as hdul:
        h = hdul[0].header
        check(h["CTYPE1"] == "GLON" and h["CTYPE2"] == "VRAD", "position-velocity CTYPEs")
        check(hdul[0].data.shape == (201, 61), f"strip shape {hdul[0].data.shape}")
        near(h["GLAT"], 0.0, 0, "strip latitude")
        l, v = world(h, 30, 100)
        near(l, 30.0, TOLERANCE_DEG, "strip reference longitude")
        near(v, 0.0, 1e-6, "strip reference velocity")
        l, v = world(h, 40, 150)
        near(l, 20.0, TOLERANCE_DEG, "strip column 40 longitude")
        near(v, 100000.0, 1e-6, "strip channel 150 velocity (m/s)")


def check_rows(folder):
    with open_checked(folder, "power_rows.fits") as hdul:
        t = hdul["POWER_ROWS"]
        names = [c.name for c in t.columns]
        check(names == ["UTC", "MJD", "AZ", "EL", "RA", "DEC", "POWER", "CMD_AZ", "CMD_EL"], f"columns {names}")
        units = {c.name: c.unit for c in t.columns}
        check(units["MJD"] == "d" and units["POWER"] == "counts", f"units {units}")
        check(all(units[n] == "deg" for n in ["AZ", "EL", "RA", "DEC", "CMD_AZ", "CMD_EL"]), "angles in deg")
        check(t.header["TIMESYS"] == "UTC", "table TIMESYS")
        d = t.data
        check(len(d) == 5, "five rows")
        check(d["UTC"][0] == "2025-12-14T12:20:00.250", f"first UTC {d['UTC'][0]}")
        check(d["UTC"][4] == "2025-12-14T12:20:04.250", f"last UTC {d['UTC'][4]}")
        expected_mjd = Time("2025-12-14T12:20:00.250", format="isot", scale="utc").mjd
        near(float(d["MJD"][0]), expected_mjd, 1e-9, "first MJD (d)")
        near(float(d["AZ"][3]), 183.0, 0, "row 4 azimuth")
        near(float(d["POWER"][2]), 1020.0, 0, "row 3 power")
        near(float(d["CMD_AZ"][1]), 181.5, 0, "row 2 commanded azimuth")
        check(math.isnan(d["RA"][4]), "an unknown RA reads as NaN")
        check_observation(hdul[0].header, "power_rows.fits")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([sys.argv[1], folder], check=True)
        check_equatorial(folder)
        check_galactic(folder)
        check_offsets(folder)
        check_spectra(folder)
        check_pv(folder)
        check_rows(folder)
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
