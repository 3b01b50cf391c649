"""The driver's own parts that need no desktop: the picture formats it reads screenshots and
expected frames from (a fault there would make pixel comparisons pass or fail for the wrong
reason), its waits, and the clean-up of the processes it starts.
"""

import random
import struct
import time
import zlib

import pytest

from velkara_driver import images, waits
from velkara_driver.images import Image, read_png, read_ppm
from velkara_driver.processes import Process
from velkara_driver.waits import WaitTimeout, wait_for_change, wait_for_value, wait_until


# --- pictures ---


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filtered(kind, row, previous, bpp):
    """PNG's forward filter of one row (the encoder's side, written out from the format's
    definition independently of the decoder under test)."""
    out = bytearray(len(row))
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = previous[i]
        c = previous[i - bpp] if i >= bpp else 0
        predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out[i] = (x - predictor) & 0xFF
    return bytes(out)


def png_bytes(width, height, pixels, bpp, kinds):
    """A PNG of 8-bit RGB (bpp 3) or RGBA (bpp 4) with row r filtered by kinds[r % len(kinds)]."""
    stride = width * bpp
    raw, previous = b"", bytes(stride)
    for r in range(height):
        row = pixels[r * stride:(r + 1) * stride]
        kind = kinds[r % len(kinds)]
        raw += bytes([kind]) + filtered(kind, row, previous, bpp)
        previous = row

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    colour = 2 if bpp == 3 else 6
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def gradient(width, height, bpp):
    """Pixels whose bytes change from byte to byte and row to row, wrapping past 255, so that every
    filter's predictor and its modulo arithmetic matter."""
    return bytes((37 * x + 91 * y + 7 * (x * y)) & 0xFF
                 for y in range(height) for x in range(width * bpp))


def patchy(width, height, bpp):
    """Random bytes with flat patches, as a screenshot has: the neighbours a predictor looks at are
    often equal, where the Paeth predictor's order of preference decides."""
    generator = random.Random(2022)
    # Levels with a - c = -2 (b - c) among them (e.g. 15, 0, 10), where the predictor's distances
    # to two neighbours tie.
    palette = [0, 10, 15, 20, 250]
    return bytes(generator.choice(palette) if generator.random() < 0.8
                 else generator.randrange(256) for _ in range(width * height * bpp))


@pytest.mark.parametrize("pattern", [gradient, patchy])
@pytest.mark.parametrize("with_numpy", [True, False], ids=["numpy", "plain"])
@pytest.mark.parametrize("bpp", [3, 4], ids=["rgb", "rgba"])
@pytest.mark.parametrize("kinds", [[0], [1], [2], [3], [4], [1, 2, 0, 4, 3]],
                         ids=["none", "sub", "up", "average", "paeth", "mixed"])
def test_png_rows_are_unfiltered(tmp_path, monkeypatch, with_numpy, bpp, kinds, pattern):
    if with_numpy and images.numpy is None:
        pytest.skip("numpy is not installed")
    if not with_numpy:
        monkeypatch.setattr(images, "numpy", None)
    width, height = 16, 12
    pixels = pattern(width, height, bpp)
    path = tmp_path / "picture.png"
    path.write_bytes(png_bytes(width, height, pixels, bpp, kinds))
    expected = pixels if bpp == 3 else b"".join(
        pixels[i:i + 3] for i in range(0, len(pixels), 4))
    assert read_png(str(path)) == Image(width, height, expected)


def test_png_written_is_read_back(tmp_path):
    picture = Image(5, 3, gradient(5, 3, 3))
    picture.save_png(str(tmp_path / "p.png"))
    assert read_png(str(tmp_path / "p.png")) == picture


@pytest.mark.parametrize("header", [b"P6\n4 2\n255\n", b"P6 4 2 255\n",
                                    b"P6\n# made by a tool\n4 2\n# another\n255\n"],
                         ids=["lines", "one-line", "comments"])
def test_ppm_headers(tmp_path, header):
    pixels = gradient(4, 2, 3)
    # A pixel byte that is whitespace right after the header must stay a pixel.
    pixels = b"\n" + pixels[1:]
    (tmp_path / "p.ppm").write_bytes(header + pixels)
    assert read_ppm(str(tmp_path / "p.ppm")) == Image(4, 2, pixels)


def test_ppm_round_trip_and_rejects_other_kinds(tmp_path):
    picture = Image(3, 4, gradient(3, 4, 3))
    picture.save_ppm(str(tmp_path / "p.ppm"))
    assert read_ppm(str(tmp_path / "p.ppm")) == picture
    (tmp_path / "ascii.ppm").write_bytes(b"P3\n1 1\n255\n1 2 3\n")
    with pytest.raises(ValueError):
        read_ppm(str(tmp_path / "ascii.ppm"))


@pytest.mark.parametrize("with_numpy", [True, False], ids=["numpy", "plain"])
def test_scaled_repeats_each_pixel_as_a_square(monkeypatch, with_numpy):
    if with_numpy and images.numpy is None:
        pytest.skip("numpy is not installed")
    if not with_numpy:
        monkeypatch.setattr(images, "numpy", None)
    picture = Image(2, 2, bytes([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]))
    grown = picture.scaled(3)
    assert (grown.width, grown.height) == (6, 6)
    for y in range(6):
        for x in range(6):
            assert grown.pixel(x, y) == picture.pixel(x // 3, y // 3), (x, y)


def test_crop_takes_the_rectangle_and_refuses_outside():
    picture = Image(4, 3, gradient(4, 3, 3))
    part = picture.crop(1, 1, 2, 2)
    assert [part.pixel(x, y) for y in range(2) for x in range(2)] == [
        picture.pixel(x, y) for y in (1, 2) for x in (1, 2)]
    with pytest.raises(ValueError):
        picture.crop(3, 0, 2, 1)


# --- waits ---


def test_wait_until_returns_the_value_that_satisfied_it():
    values = iter([0, None, "", "ready", "later"])
    assert wait_until(lambda: next(values), 5, "a value", interval=0) == "ready"


def test_wait_until_gives_up_with_what_was_awaited_and_seen(monkeypatch):
    monkeypatch.setenv("VELKARA_TIME_FACTOR", "3")
    began = time.monotonic()
    with pytest.raises(WaitTimeout) as raised:
        wait_until(lambda: False, 0.1, "the moon to rise", describe=lambda: "still dark")
    assert time.monotonic() - began >= 0.3  # the limit times the time factor
    assert "the moon to rise" in str(raised.value) and "still dark" in str(raised.value)


def test_wait_until_decides_on_a_try_begun_at_the_limit():
    # Each try takes twice the limit, as a screenshot may on a busy machine: the first one began
    # before the limit, so a second one decides, and no third.
    for results, outcome in (([False, "late"], "late"), ([False, False, "never taken"], None)):
        tries = []

        def slow():
            tries.append(time.monotonic())
            time.sleep(0.2)
            return results[len(tries) - 1]

        began = time.monotonic()
        if outcome is None:
            with pytest.raises(WaitTimeout):
                wait_until(slow, 0.1, "a slow state", interval=0)
        else:
            assert wait_until(slow, 0.1, "a slow state", interval=0) == outcome
        assert len(tries) == 2 and tries[1] >= began + 0.1


def test_wait_for_value_and_change_report_the_last_reading():
    readings = iter(["a", "b", "c"] + ["c"] * 10000)
    assert wait_for_value(lambda: next(readings), "c", 5, "the reading") == "c"
    assert wait_for_change(lambda: "x", "y", 5, "the reading") == "x"
    with pytest.raises(WaitTimeout, match="'c'"):
        wait_for_value(lambda: next(readings), "d", 0.05, "the reading")


@pytest.mark.parametrize("value", ["", "0", "-2", "many"])
def test_time_factor_is_a_whole_number_of_at_least_one(monkeypatch, value):
    monkeypatch.setenv("VELKARA_TIME_FACTOR", value)
    assert waits.time_factor() == 1


# --- processes ---


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split(") ")[1][0] != "Z"  # a zombie has ended
    except FileNotFoundError:
        return False


def test_stop_ends_the_whole_group(tmp_path):
    # A shell that ignores SIGTERM, with a child of its own: both end, the child by the group's kill.
    child_file = tmp_path / "child"
    process = Process("shell", ["sh", "-c", "trap '' TERM; sleep 100 & echo $! > %s; wait"
                                % child_file], str(tmp_path / "shell.log"))
    child = int(wait_until(lambda: child_file.exists() and child_file.read_text().strip(), 5,
                           "the child's pid"))
    assert alive(child)
    process.stop(grace=0.2)
    assert not process.running()
    wait_until(lambda: not alive(child), 5, "the child to end")


def test_wait_exit_gives_the_status_or_times_out(tmp_path):
    ends = Process("ends", ["sh", "-c", "echo said; exit 3"], str(tmp_path / "ends.log"))
    assert ends.wait_exit(5) == 3
    assert "said" in ends.log()
    runs = Process("runs", ["sleep", "100"], str(tmp_path / "runs.log"))
    try:
        with pytest.raises(WaitTimeout, match="runs still runs"):
            runs.wait_exit(0.05)
        assert runs.running()
    finally:
        runs.stop()
    ends.stop()
