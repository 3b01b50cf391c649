#!/usr/bin/env python3
"""Writes the installable web edition: a folder that any static web server can serve.

    index.html               the one-file page, its policy admitting the manifest and the worker
                             from its own folder, and a note of the files below that the page reads
                             (it adds the manifest and registers the worker only when it is served)
    velkara.webmanifest      the web app manifest: the window's title and short title, its colour,
                             standalone, landscape, the icons
    icon-192.png, icon-512.png, icon-512-maskable.png, apple-touch-icon.png
                             the program's icon, its 32 x 32 pixels drawn as blocks of whole pixels;
                             the maskable one and Apple's with a black margin, so that a launcher's
                             round or rounded mask cuts none of the letters
    sw.js                    the service worker (page/sw.js), with the build's version and files

The window's texts and colours come from the module's description (--description, the JSON of
vk_description_json), none from here.
"""

import argparse
import hashlib
import json
import pathlib
import re
import struct
import sys
import zlib

MANIFEST = "velkara.webmanifest"
WORKER = "sw.js"
TOUCH_ICON = "apple-touch-icon.png"
# name, size [px], scale of the 32-pixel design, purpose
ICONS = (
    ("icon-192.png", 192, 6, "any"),
    ("icon-512.png", 512, 16, "any"),
    # The maskable safe zone is the middle circle of 80 % of the width: the 320-pixel design
    # within it, its letters' corners 168 pixels from the middle, inside the zone's 204.
    ("icon-512-maskable.png", 512, 10, "maskable"),
)
TOUCH_ICON_SIZE, TOUCH_ICON_SCALE = 180, 5
POLICY = re.compile(r'(<meta http-equiv="Content-Security-Policy" content=")([^"]*)(">)')


def read_png(path: pathlib.Path):
    """The pixels of an 8-bit RGB PNG, not interlaced, its rows unfiltered (filter type 0), as
    view/pictures/icon/make-icon.py writes the icon: (width, height, rows of RGB)."""
    data = path.read_bytes()
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind, body = data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 2 or interlace:
                raise SystemExit(f"site.py: {path}: not an 8-bit RGB PNG")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3 + 1
    rows = []
    for y in range(height):
        line = raw[y * stride : (y + 1) * stride]
        if line[0] != 0:
            raise SystemExit(f"site.py: {path}: a filtered row ({line[0]}); make-icon.py writes none")
        rows.append([line[1 + 3 * x : 4 + 3 * x] for x in range(width)])
    return width, height, rows


def png(size: int, pixels) -> bytes:
    """An RGB PNG of size x size pixels from a function of (x, y) giving 3 bytes."""
    raw = b"".join(b"\0" + b"".join(pixels(x, y) for x in range(size)) for y in range(size))

    def chunk(kind: bytes, body: bytes) -> bytes:
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def icon(design, size: int, scale: int) -> bytes:
    """The design's pixels as scale x scale blocks in the middle of a black square of `size`."""
    height = len(design)
    width = len(design[0])
    left = (size - width * scale) // 2
    top = (size - height * scale) // 2
    black = b"\0\0\0"

    def pixel(x, y):
        if x < left or y < top:
            return black
        dx, dy = (x - left) // scale, (y - top) // scale
        return design[dy][dx] if dx < width and dy < height else black

    return png(size, pixel)


def site_page(page: str) -> str:
    """The one-file page as the folder serves it: its policy also admits the manifest, the worker
    and the icons from the page's own origin, and it names its manifest, icon and worker."""
    match = POLICY.search(page)
    if not match or "default-src 'none'; " not in match.group(2):
        raise SystemExit("site.py: the page has no policy of its own")
    policy = match.group(2).replace(
        "default-src 'none'; ", "default-src 'none'; manifest-src 'self'; ", 1
    )
    # The page's own start-up workers (blob:) and the offline worker beside it.
    if "worker-src blob:;" not in policy:
        raise SystemExit("site.py: the page's policy has no worker-src to extend")
    policy = policy.replace("worker-src blob:;", "worker-src blob: 'self';", 1)
    # The icon for Apple's home screen, which the page links and some browsers fetch at once.
    if "img-src data: blob:;" not in policy:
        raise SystemExit("site.py: the page's policy has no img-src to extend")
    policy = policy.replace("img-src data: blob:;", "img-src data: blob: 'self';", 1)
    note = (
        f'<meta name="velkara-site" data-manifest="{MANIFEST}" data-touch-icon="{TOUCH_ICON}" '
        f'data-worker="{WORKER}">'
    )
    return page[: match.start()] + match.group(1) + policy + match.group(3) + "\n" + note + page[match.end() :]


def manifest(description: dict) -> str:
    colour = description["colours"]["window"]
    return json.dumps(
        {
            "id": "./",
            "name": description["title"],
            "short_name": description["shortTitle"],
            "lang": "de",
            "dir": "ltr",
            "start_url": "./",
            "scope": "./",
            "display": "standalone",
            "orientation": "landscape",
            "background_color": colour,
            "theme_color": colour,
            "icons": [
                {"src": name, "sizes": f"{size}x{size}", "type": "image/png", "purpose": purpose}
                for name, size, _, purpose in ICONS
            ],
        },
        ensure_ascii=False,
        indent=2,
    ) + "\n"


def write_site(page_path, description_path, icon_path, worker_path, output: pathlib.Path) -> None:
    output.mkdir(parents=True, exist_ok=True)
    description = json.loads(description_path.read_text(encoding="utf-8"))
    _, _, design = read_png(icon_path)
    files = {
        "index.html": site_page(page_path.read_text(encoding="utf-8")).encode("utf-8"),
        MANIFEST: manifest(description).encode("utf-8"),
        TOUCH_ICON: icon(design, TOUCH_ICON_SIZE, TOUCH_ICON_SCALE),
    }
    for name, size, scale, _ in ICONS:
        files[name] = icon(design, size, scale)
    # The worker's version: the digest of everything it caches, so that a build that changes any
    # of them is a new worker.
    digest = hashlib.sha256()
    for name in sorted(files):
        digest.update(name.encode("utf-8") + b"\0" + files[name])
    cached = ["./"] + [name for name in files if name != "index.html"]
    worker = worker_path.read_text(encoding="utf-8")
    worker = worker.replace("@VERSION@", digest.hexdigest()[:16]).replace("@FILES@", json.dumps(cached))
    files[WORKER] = worker.encode("utf-8")
    for name, data in files.items():
        (output / name).write_bytes(data)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", type=pathlib.Path, required=True, help="the one-file velkara.html")
    parser.add_argument("--description", type=pathlib.Path, required=True, help="vk_description_json")
    parser.add_argument("--icon", type=pathlib.Path, required=True, help="the 32 x 32 icon as PNG")
    parser.add_argument("--worker", type=pathlib.Path, required=True, help="page/sw.js")
    parser.add_argument("--output", type=pathlib.Path, required=True, help="the folder to write")
    args = parser.parse_args()
    write_site(args.page, args.description, args.icon, args.worker, args.output)
    print(f"{args.output}: the installable page")
    return 0


if __name__ == "__main__":
    sys.exit(main())
