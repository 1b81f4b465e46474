#!/usr/bin/env python3
"""Counts the pixels of one exact colour on an Xvfb screen, read from the
XWD file Xvfb keeps of it (Xvfb -fbdir): count_colour.py FILE RRGGBB."""
import struct
import sys


def pixels_of(path, colour):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _, _, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if bits_per_pixel != 32:
        sys.exit(f"expected 32 bits a pixel, got {bits_per_pixel}")
    start = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"
    want = 0

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    r, g, b = (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF
    want = (r << shift(red_mask)) | (g << shift(green_mask)) | (b << shift(blue_mask))
    mask = red_mask | green_mask | blue_mask
    count = 0
    for y in range(height):
        row = data[start + y * bytes_per_line: start + y * bytes_per_line + width * 4]
        for (value,) in struct.iter_unpack(order + "I", row):
            if value & mask == want:
                count += 1
    return count


if __name__ == "__main__":
    print(pixels_of(sys.argv[1], int(sys.argv[2], 16)))
