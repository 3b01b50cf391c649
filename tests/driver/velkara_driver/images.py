"""Pictures as the driver handles them: 8-bit RGB, read and written as binary PPM (which e2e_tool
reads and writes) and PNG (which weston's screenshooter writes, and which is kept for people to
look at).

Image(width, height, rgb bytes)
  crop(x, y, width, height)   scaled(factor): each pixel as a factor x factor square (no smoothing)
  pixel(x, y) -> (r, g, b)    save_ppm(path)   save_png(path)
read_ppm(path) -> Image       read_png(path) -> Image (8-bit RGB or RGBA, not interlaced)
"""

import struct
import zlib

PngSignature = b"\x89PNG\r\n\x1a\n"

try:
    import numpy
except ImportError:  # the plain loops do the same, slower
    numpy = None


class Image:
    def __init__(self, width, height, rgb):
        assert len(rgb) == width * height * 3, "pixel data does not fit %dx%d" % (width, height)
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def __eq__(self, other):
        return isinstance(other, Image) and (self.width, self.height, self.rgb) == (
            other.width, other.height, other.rgb)

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def uniform(self):
        """Whether every pixel has one colour (a screen that shows nothing)."""
        return self.rgb == self.rgb[:3] * (self.width * self.height)

    def crop(self, x, y, width, height):
        if x < 0 or y < 0 or x + width > self.width or y + height > self.height:
            raise ValueError("%dx%d+%d+%d lies outside %dx%d"
                             % (width, height, x, y, self.width, self.height))
        rows = [self.rgb[((y + r) * self.width + x) * 3:((y + r) * self.width + x + width) * 3]
                for r in range(height)]
        return Image(width, height, b"".join(rows))

    def scaled(self, factor):
        if factor == 1:
            return self
        if numpy is not None:
            pixels = numpy.frombuffer(self.rgb, dtype=numpy.uint8).reshape(
                self.height, self.width, 3)
            grown = pixels.repeat(factor, axis=0).repeat(factor, axis=1)
            return Image(self.width * factor, self.height * factor, grown.tobytes())
        rows = []
        for r in range(self.height):
            row = self.rgb[r * self.width * 3:(r + 1) * self.width * 3]
            wide = b"".join(row[i:i + 3] * factor for i in range(0, len(row), 3))
            rows.extend([wide] * factor)
        return Image(self.width * factor, self.height * factor, b"".join(rows))

    def sampled(self, factor):
        """Every `factor`-th pixel of every `factor`-th row, from the first: the picture that
        scaled(factor) would have grown into this one."""
        if factor == 1:
            return self
        width, height = self.width // factor, self.height // factor
        rows = []
        for r in range(0, height * factor, factor):
            row = self.rgb[r * self.width * 3:(r + 1) * self.width * 3]
            rows.append(b"".join(row[i:i + 3] for i in range(0, width * factor * 3, factor * 3)))
        return Image(width, height, b"".join(rows))

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.rgb)

    def save_png(self, path):
        rows = b"".join(b"\x00" + self.rgb[r * self.width * 3:(r + 1) * self.width * 3]
                        for r in range(self.height))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(PngSignature)
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(rows, 6)))
            f.write(chunk(b"IEND", b""))


def _ppm_tokens(data, count):
    tokens, i = [], 0
    while len(tokens) < count:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] not in (b"\n", b""):
                i += 1
            continue
        start = i
        while not data[i:i + 1].isspace():
            i += 1
        tokens.append(data[start:i])
    return tokens, i + 1  # one whitespace byte ends the header


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    (magic, width, height, maxval), start = _ppm_tokens(data, 4)
    if magic != b"P6" or maxval != b"255":
        raise ValueError("%s is no 8-bit binary PPM" % path)
    width, height = int(width), int(height)
    return Image(width, height, data[start:start + width * height * 3])


def _unfilter(kind, row, previous, bpp):
    out = bytearray(row)
    for i in range(len(out)):
        a = out[i - bpp] if i >= bpp else 0
        b = previous[i]
        c = previous[i - bpp] if i >= bpp else 0
        if kind == 1:
            out[i] = (out[i] + a) & 0xFF
        elif kind == 2:
            out[i] = (out[i] + b) & 0xFF
        elif kind == 3:
            out[i] = (out[i] + (a + b) // 2) & 0xFF
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            out[i] = (out[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
    return bytes(out)


def _unfilter_fast(kind, row, previous, bpp):
    """The filters "none", "sub" and "up" (the ones screenshooters write) with numpy when it is at
    hand; the others, and everything without numpy, through _unfilter."""
    if numpy is None or kind not in (0, 1, 2):
        return _unfilter(kind, row, previous, bpp) if kind else bytes(row)
    values = numpy.frombuffer(row, dtype=numpy.uint8)
    if kind == 0:
        return bytes(row)
    if kind == 2:
        return (values + numpy.frombuffer(previous, dtype=numpy.uint8)).tobytes()
    # sub: each byte adds the byte bpp before it, which already has its own added: a running sum
    # per channel, modulo 256.
    sums = numpy.cumsum(values.reshape(-1, bpp).astype(numpy.uint32), axis=0) % 256
    return sums.astype(numpy.uint8).tobytes()


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != PngSignature:
        raise ValueError("%s is no PNG" % path)
    i, idat, header = 8, [], None
    while i < len(data):
        length, kind = struct.unpack(">I4s", data[i:i + 8])
        body = data[i + 8:i + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        i += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("%s: only 8-bit RGB/RGBA PNGs without interlace are read" % path)
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    previous, rows = bytes(stride), []
    for r in range(height):
        start = r * (stride + 1)
        row = _unfilter_fast(raw[start], raw[start + 1:start + 1 + stride], previous, bpp)
        rows.append(row)
        previous = row
    pixels = b"".join(rows)
    if bpp == 4:
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = pixels[0::4], pixels[1::4], pixels[2::4]
        pixels = bytes(rgb)
    return Image(width, height, pixels)
