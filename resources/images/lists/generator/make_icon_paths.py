#!/usr/bin/env python3
"""Writes the two small icons of the list widgets as path data in the framework's path
stream format ('m'/'l'/'c' markers, little-endian floats, 'n' for non-zero winding):

  rollericon.path     two curved arrows chasing each other round a circle (roller box)
  selectionmark.path  a tick (the marked item of a combo box list)

Run from this folder: python3 generator/make_icon_paths.py
"""
import math
import struct


def subpath(points):
    out = b"m" + struct.pack("<ff", *points[0])
    for p in points[1:]:
        out += b"l" + struct.pack("<ff", *p)
    return out + b"c"


def arrow_arc(cx, cy, r_out, r_in, start_deg, end_deg, steps=14):
    """A band along a circle from start to end (degrees, clockwise on screen), ending in an
    arrow head that points along the direction of travel."""
    pts_out, pts_in = [], []
    for i in range(steps + 1):
        a = math.radians(start_deg + (end_deg - start_deg) * i / steps)
        pts_out.append((cx + r_out * math.cos(a), cy + r_out * math.sin(a)))
        pts_in.append((cx + r_in * math.cos(a), cy + r_in * math.sin(a)))
    end = math.radians(end_deg)
    mid = (r_out + r_in) / 2
    spread = (r_out - r_in) * 1.1
    head_outer = (cx + (r_out + spread) * math.cos(end), cy + (r_out + spread) * math.sin(end))
    head_inner = (cx + (r_in - spread) * math.cos(end), cy + (r_in - spread) * math.sin(end))
    tip_angle = end + math.radians(28)
    tip = (cx + mid * math.cos(tip_angle), cy + mid * math.sin(tip_angle))
    return pts_out + [head_outer, tip, head_inner] + list(reversed(pts_in))


def roller_icon():
    data = subpath(arrow_arc(50, 50, 46, 34, 200, 320))
    data += subpath(arrow_arc(50, 50, 46, 34, 20, 140))
    return data + b"n"


def selection_mark():
    tick = [(4, 52), (16, 40), (38, 62), (84, 14), (96, 26), (38, 86)]
    return subpath(tick) + b"n"


for name, data in (("rollericon.path", roller_icon()), ("selectionmark.path", selection_mark())):
    with open(name, "wb") as f:
        f.write(data)
    print(name, len(data), "bytes")
