"""Draws a FITS map written by corvane-calc --fits as a PNG for a person to look at: the map in a
colour scale with its legend, the axes in the map's own coordinates (from its WCS, through
astropy), and a circle of the beam's FWHM round the brightest cell. Debian's python3-astropy,
python3-numpy and python3-pil; no plotting library.

Usage: fits_map_picture.py <map.fits> <out.png>
"""
import sys

import numpy
from astropy.io import fits
from astropy.wcs import WCS
from PIL import Image, ImageDraw, ImageFont

# Five stops of a dark-blue to yellow ramp (perceptually ordered, readable in grey).
STOPS = [(68, 1, 84), (59, 82, 139), (33, 145, 140), (94, 201, 98), (253, 231, 37)]


def colour(t):
    t = min(max(t, 0.0), 1.0) * (len(STOPS) - 1)
    k = min(int(t), len(STOPS) - 2)
    f = t - k
    return tuple(int(a + f * (b - a)) for a, b in zip(STOPS[k], STOPS[k + 1]))


def main(path, out):
    hdu = fits.open(path)[0]
    data = hdu.data
    w = WCS(hdu.header)
    ny, nx = data.shape
    lo, hi = numpy.nanmin(data), numpy.nanmax(data)
    scale = max(1, 480 // max(nx, ny))
    left, top, size_x, size_y = 70, 30, nx * scale, ny * scale
    img = Image.new("RGB", (left + size_x + 160, top + size_y + 60), "white")
    d = ImageDraw.Draw(img)
    font = ImageFont.load_default()
    for iy in range(ny):
        for ix in range(nx):
            v = data[iy, ix]
            c = (200, 200, 200) if numpy.isnan(v) else colour((v - lo) / (hi - lo))
            y0 = top + (ny - 1 - iy) * scale  # rows run upward, elevation growing
            d.rectangle([left + ix * scale, y0, left + (ix + 1) * scale - 1, y0 + scale - 1], fill=c)
    # Axes: world coordinates of the pixel edges, ticks every 2 degrees.
    for axis in (0, 1):
        n = nx if axis == 0 else ny
        for i in range(n):
            world = float(w.pixel_to_world_values(i if axis == 0 else 0, 0 if axis == 0 else i)[axis])
            step = abs(hdu.header["CDELT%d" % (axis + 1)])
            tick = round(world / 2) * 2  # a tick on every even degree, in the cell that holds it
            if abs(world - tick) > step / 2 or (abs(world - tick) == step / 2 and world < tick):
                continue
            if axis == 0:
                x = left + i * scale + scale // 2
                d.line([x, top + size_y, x, top + size_y + 5], fill="black")
                d.text((x - 8, top + size_y + 8), "%g" % tick, fill="black", font=font)
            else:
                y = top + (ny - 1 - i) * scale + scale // 2
                d.line([left - 5, y, left, y], fill="black")
                d.text((left - 30, y - 5), "%g" % tick, fill="black", font=font)
    d.text((left + size_x // 2 - 120, top + size_y + 26),
           "offset across the elevation axis, az cos el (deg)", fill="black", font=font)
    d.text((4, top - 20), "offset in elevation (deg)", fill="black", font=font)
    d.rectangle([left, top, left + size_x, top + size_y], outline="black")
    # The beam round the brightest cell.
    iy, ix = numpy.unravel_index(numpy.nanargmax(data), data.shape)
    beam = hdu.header.get("BMAJ", 0) / abs(hdu.header["CDELT1"]) * scale / 2
    cx, cy = left + ix * scale + scale / 2, top + (ny - 1 - iy) * scale + scale / 2
    d.ellipse([cx - beam, cy - beam, cx + beam, cy + beam], outline="white")
    # The colour scale and its levels.
    bx = left + size_x + 20
    for k in range(size_y):
        d.line([bx, top + size_y - k, bx + 15, top + size_y - k], fill=colour(k / size_y))
    d.rectangle([bx, top, bx + 15, top + size_y], outline="black")
    for frac in (0, 0.5, 1):
        d.text((bx + 20, top + size_y - frac * size_y - 5), "%.0f" % (lo + frac * (hi - lo)), fill="black", font=font)
    d.text((bx, top - 20), hdu.header.get("BUNIT", ""), fill="black", font=font)
    img.save(out)


if __name__ == "__main__":
    main(*sys.argv[1:])
