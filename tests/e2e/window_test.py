"""The built program in a real X server, as a user meets it: started in a folder holding a
body.txt, its buttons clicked, its window's pixels read, its exit code checked.

    window_test.py SEGDRAW DISPLAY-FILE SCENARIO
"""

import os
import subprocess
import sys
import tempfile
import time

import x11

RED = (255, 0, 0)
AREA_X, AREA_Y, AREA_WIDTH, AREA_HEIGHT = 16, 8, 656, 416
LOAD_AND_DRAW = (696 + 37, 64 + 16)  # the middle of "nacitaj a kresli"
QUIT = (696 + 37, 256 + 11)  # the middle of "ukonci", 75 x 23


def line_pixels(x1, y1, x2, y2):
    """The pixels of the midpoint line: along the major axis, the nearest pixel to the ideal
    line at every step, ties towards the first end point."""
    dx, dy = x2 - x1, y2 - y1
    x_major = abs(dx) >= abs(dy)
    length, rise = (abs(dx), abs(dy)) if x_major else (abs(dy), abs(dx))
    step_major = (1 if (dx if x_major else dy) >= 0 else -1)
    step_minor = (1 if (dy if x_major else dx) >= 0 else -1)
    pixels = set()
    for k in range(length + 1):
        minor = (2 * k * rise + length - 1) // (2 * length) if length else 0
        a, b = k * step_major, minor * step_minor
        pixels.add((x1 + a, y1 + b) if x_major else (x1 + b, y1 + a))
    return pixels


def red_pixels(rows):
    return {(x - AREA_X, y - AREA_Y) for y, row in enumerate(rows) for x, pixel in enumerate(row) if pixel == RED}


class Program:
    def __init__(self, segdraw, display_name, body):
        self.folder = tempfile.TemporaryDirectory(prefix="segdraw-e2e-")
        with open(os.path.join(self.folder.name, "body.txt"), "w") as file:
            file.write(body)
        environment = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        environment["DISPLAY"] = display_name
        # A desktop session has one; without it Qt writes a warning of its own to stderr.
        self.runtime = tempfile.TemporaryDirectory(prefix="segdraw-runtime-")
        os.chmod(self.runtime.name, 0o700)
        environment["XDG_RUNTIME_DIR"] = self.runtime.name
        self.process = subprocess.Popen([segdraw], cwd=self.folder.name, env=environment,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        self.connection = x11.connect(display_name)
        self.window = x11.find_window(self.connection, "Form1")
        self.wait_until_painted()

    def wait_until_painted(self, timeout=30.0):
        """A window can be mapped before its program paints it or handles input: wait until the
        drawing area stands out from the window and the picture holds still."""
        deadline = time.monotonic() + timeout
        previous = None
        while time.monotonic() < deadline:
            rows = self.window.pixels()
            painted = rows[AREA_Y][AREA_X] != rows[AREA_Y - 1][AREA_X - 1]
            if painted and rows == previous:
                return
            previous = rows
            time.sleep(0.1)
        raise TimeoutError("the window was never painted")

    def wait_for_red(self, expected, timeout=10.0):
        """Waits until the drawing area shows the expected red pixels; returns what it shows."""
        deadline = time.monotonic() + timeout
        while True:
            shown = red_pixels(self.window.pixels())
            if shown == expected or time.monotonic() > deadline:
                return shown
            time.sleep(0.05)

    def exit_code(self, timeout=10.0):
        code = self.process.wait(timeout)
        self.errors = self.process.stderr.read().splitlines()
        self.connection.close()
        self.folder.cleanup()
        self.runtime.cleanup()
        return code


def check(condition, message):
    if not condition:
        print("FAILED:", message)
        sys.exit(1)


def draws_the_file(segdraw, display_name):
    segments = [(10, 20, 300, 20), (50, 30, 50, 200), (100, 100, 200, 200), (600, -50, 700, 450)]
    body = f"{len(segments)}\n" + "".join(" ".join(map(str, s)) + "\n" for s in segments)
    program = Program(segdraw, display_name, body)
    check(program.window.size() == (784, 438), f"client area is {program.window.size()}")
    rows = program.window.pixels()
    background = rows[AREA_Y][AREA_X]
    check(all(rows[y][x] == background for y in range(AREA_Y, AREA_Y + AREA_HEIGHT)
              for x in range(AREA_X, AREA_X + AREA_WIDTH)), "the drawing area is not one colour")
    check(rows[AREA_Y - 1][AREA_X] != background and rows[AREA_Y][AREA_X - 1] != background,
          "the drawing area does not start at (16, 8)")
    check(rows[AREA_Y + AREA_HEIGHT][AREA_X] != background, "the drawing area is not 416 high")
    check(rows[AREA_Y][AREA_X + AREA_WIDTH] != background, "the drawing area is not 656 wide")

    # The caption, wider than its button, wraps onto two lines and shows whole.
    inside = [(x, y) for y in range(64 + 3, 64 + 32 - 3) for x in range(696 + 3, 696 + 75 - 3)]
    ink = {(x, y) for x, y in inside if sum(rows[y][x]) < 3 * 128}
    ink_rows = sorted({y for _, y in ink})
    bands = 1 + sum(1 for a, b in zip(ink_rows, ink_rows[1:]) if b > a + 1)
    check(bands == 2, f"the caption of button1 shows on {bands} lines")
    check(min(x for x, _ in ink) > 696 + 3 and max(x for x, _ in ink) < 696 + 75 - 4,
          "the caption of button1 touches its sides: clipped")

    expected = set()
    for segment in segments:
        expected |= {(x, y) for x, y in line_pixels(*segment) if 0 <= x < AREA_WIDTH and 0 <= y < AREA_HEIGHT}
    program.window.click(*LOAD_AND_DRAW)
    shown = program.wait_for_red(expected)
    check(shown == expected, f"{len(shown - expected)} red pixels too many, {len(expected - shown)} missing")
    program.window.click(*QUIT)
    check(program.exit_code() == 0, "exit code after ukonci")
    check(program.errors == [], f"standard error: {program.errors}")


def frame_close(segdraw, display_name):
    program = Program(segdraw, display_name, "0")
    program.window.request_close()
    check(program.exit_code() == 0, "exit code after a close request from the frame")


def survives_division_by_zero(segdraw, display_name):
    # The last segment is vertical, so the second pass divides by zero after both lines.
    program = Program(segdraw, display_name, "2 0 0 50 50 100 10 100 90")
    expected = line_pixels(0, 0, 50, 50) | line_pixels(100, 10, 100, 90)
    for press in range(2):
        program.window.click(*LOAD_AND_DRAW)
        check(program.wait_for_red(expected) == expected, f"press {press}: lines missing")
        check(program.process.poll() is None, f"press {press}: the program ended")
    program.window.click(*QUIT)
    check(program.exit_code() == 0, "exit code after ukonci")
    check(program.errors == ["segdraw: unhandled error: division by zero"] * 2,
          f"standard error: {program.errors}")


SCENARIOS = {
    "draws-the-file": draws_the_file,
    "frame-close": frame_close,
    "survives-division-by-zero": survives_division_by_zero,
}

if __name__ == "__main__":
    segdraw, display_file, scenario = sys.argv[1:4]
    with open(display_file) as file:
        display_name = file.read().strip()
    SCENARIOS[scenario](segdraw, display_name)
    print("passed:", scenario)
