#!/usr/bin/env python3
"""Draws the program's two window bitmaps into this folder:

  KXSplash.bmp    the start-up splash window (420 x 260)
  KXTrayHint.bmp  the send status window over the tray icon (240 x 130);
                  the send engine writes its two status lines at x 24,
                  y 72 and y 96, so that part stays plain and light.

Both are 24-bit BMP files. The top-left pixel's colour (magenta) is
transparent: the windows take the shape of every other pixel, here a
rounded card. Run it again after changing it and commit the bitmaps:

  python3 data/System/make_bitmaps.py
"""
import os
import struct

KEY = (255, 0, 255)

# A 5 x 7 pixel font, just the letters drawn here.
FONT = {
    "C": [" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "],
    "o": ["     ", "     ", " ### ", "#   #", "#   #", "#   #", " ### "],
    "r": ["     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    "],
    "v": ["     ", "     ", "#   #", "#   #", "#   #", " # # ", "  #  "],
    "a": ["     ", "     ", " ### ", "    #", " ####", "#   #", " ####"],
    "n": ["     ", "     ", "# ## ", "##  #", "#   #", "#   #", "#   #"],
    "e": ["     ", "     ", " ### ", "#   #", "#####", "#    ", " ### "],
    "M": ["#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"],
    "i": ["  #  ", "     ", " ##  ", "  #  ", "  #  ", "  #  ", " ### "],
    "l": [" ##  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "s": ["     ", "     ", " ####", "#    ", " ### ", "    #", "#### "],
    "m": ["     ", "     ", "## # ", "# # #", "# # #", "#   #", "#   #"],
    "t": [" #   ", " #   ", "###  ", " #   ", " #   ", " #  #", "  ## "],
    "u": ["     ", "     ", "#   #", "#   #", "#   #", "#  ##", " ## #"],
    "d": ["    #", "    #", " ## #", "#  ##", "#   #", "#   #", " ####"],
    "g": ["     ", "     ", " ####", "#   #", " ####", "    #", " ### "],
    " ": ["     "] * 7,
}


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[KEY] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def card(self, radius, top, bottom, border):
        """A rounded rectangle filling the canvas: a vertical blend from
        top to bottom colour inside a 2-pixel border."""
        w, h = self.width, self.height

        def inside(x, y, inset):
            r = radius - inset
            cx = min(max(x, radius), w - 1 - radius)
            cy = min(max(y, radius), h - 1 - radius)
            if x < inset or y < inset or x > w - 1 - inset or y > h - 1 - inset:
                return False
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

        for y in range(h):
            t = y / (h - 1)
            fill = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
            for x in range(w):
                if inside(x, y, 2):
                    self.set(x, y, fill)
                elif inside(x, y, 0):
                    self.set(x, y, border)

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, colour)

    def text(self, x, y, text, scale, colour):
        for ch in text:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "#":
                        self.rect(x + col * scale, y + row * scale,
                                  x + (col + 1) * scale, y + (row + 1) * scale, colour)
            x += 6 * scale
        return x

    def text_width(self, text, scale):
        return len(text) * 6 * scale - scale

    def envelope(self, x, y, w, h, paper, line):
        self.rect(x, y, x + w, y + h, paper)
        for i in range(w):
            self.set(x + i, y, line)
            self.set(x + i, y + h - 1, line)
        for j in range(h):
            self.set(x, y + j, line)
            self.set(x + w - 1, y + j, line)
        # The flap: two lines from the top corners to the middle.
        half = w // 2
        for i in range(half + 1):
            j = i * (h // 2) // half
            self.set(x + i, y + j, line)
            self.set(x + w - 1 - i, y + j, line)

    def save(self, path):
        row_bytes = (self.width * 3 + 3) & ~3
        size = 54 + row_bytes * self.height
        out = bytearray()
        out += b"BM" + struct.pack("<IHHI", size, 0, 0, 54)
        out += struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0,
                           row_bytes * self.height, 2835, 2835, 0, 0)
        for y in range(self.height - 1, -1, -1):
            row = bytearray()
            for r, g, b in self.pixels[y]:
                row += bytes((b, g, r))
            row += b"\0" * (row_bytes - len(row))
            out += row
        tmp = path + ".part"
        with open(tmp, "wb") as f:
            f.write(out)
        os.replace(tmp, path)


def splash(path):
    c = Canvas(420, 260)
    c.card(28, (24, 38, 72), (18, 96, 112), (230, 236, 244))
    title = "Corvane"
    scale = 8
    x = (c.width - c.text_width(title, scale)) // 2
    c.text(x + 3, 63, title, scale, (8, 16, 32))
    c.text(x, 60, title, scale, (250, 250, 252))
    sub = "Mass mail"
    x = (c.width - c.text_width(sub, 3)) // 2
    c.text(x, 140, sub, 3, (190, 220, 232))
    for i, dx in enumerate((-70, -22, 26)):
        c.envelope(c.width // 2 + dx, 190 + (i % 2) * 6, 44, 28, (244, 246, 250), (40, 60, 96))
    c.save(path)


def tray_hint(path):
    c = Canvas(240, 130)
    c.card(18, (214, 230, 244), (250, 252, 255), (40, 60, 96))
    c.envelope(20, 18, 36, 24, (255, 255, 255), (40, 60, 96))
    c.text(70, 22, "Corvane", 3, (24, 38, 72))
    c.rect(20, 56, 220, 57, (160, 178, 200))
    c.save(path)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    splash(os.path.join(here, "KXSplash.bmp"))
    tray_hint(os.path.join(here, "KXTrayHint.bmp"))
