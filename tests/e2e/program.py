"""The built segdraw in a real X server, as a user meets it: started in a folder of its own that
holds a body.txt, found by its process id, and always ended, whatever a check finds."""

import math
import os
import subprocess
import sys
import tempfile
import threading
import time
from fractions import Fraction

import x11
from isolation import isolated_environment, runtime_folder
from layout import AREA_HEIGHT, AREA_WIDTH, AREA_X, AREA_Y

RED = (255, 0, 0)
DIVISION_BY_ZERO = "segdraw: unhandled error: division by zero"


class CheckFailed(Exception):
    pass


class Skipped(Exception):
    """What the test needs cannot be had here; the reason is said."""


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


# How fast the storage of slow_storage() reads the point file, in bytes a second. A build under
# sanitizers, many times slower to draw, sets a quarter of it, so that its presses on files that
# last(...) so long take no longer than they must.
READ_RATE = 8 << 20


def slow_storage(environment=None):
    """`environment` with the point file read from storage of READ_RATE: the slow-reads library
    (tests/support/SlowReads.cpp, which CTest names in SEGDRAW_SLOW_READS_LIBRARY) preloaded."""
    library = os.environ.get("SEGDRAW_SLOW_READS_LIBRARY")
    check(library and os.path.exists(library),
          "SEGDRAW_SLOW_READS_LIBRARY names no slow-reads library: run the test from CTest")
    asan = os.environ.get("ASAN_OPTIONS", "")
    return dict(environment or {}, LD_PRELOAD=library, SEGDRAW_READ_RATE=str(READ_RATE),
                ASAN_OPTIONS=(asan + ":" if asan else "") + "verify_asan_link_order=0")


def lasting(make, seconds):
    """The point file make(n) that storage of READ_RATE takes `seconds` to read, so that a press
    on it lasts at least so long on a machine of any speed, however fast it draws. `make` gives
    a file about n times as large as make(1)."""
    sample = 100_000
    return make(max(1, int(seconds * READ_RATE * sample / len(make(sample)))))


def device_edge(position, scale):
    """The device pixel on which an edge at a logical position of the window lies at a scale, as Qt
    places a widget's edges: the position times the scale, rounded, a half up."""
    return math.floor(Fraction(position) * Fraction(scale) + Fraction(1, 2))


def area_rect(scale):
    """The drawing area in the window's device pixels: left, top, width and height."""
    left, top = device_edge(AREA_X, scale), device_edge(AREA_Y, scale)
    return left, top, device_edge(AREA_X + AREA_WIDTH, scale) - left, device_edge(AREA_Y + AREA_HEIGHT, scale) - top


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


def red_pixels(rows, origin=(AREA_X, AREA_Y)):
    """The red pixels of the window's rows, counted from the drawing area's top left corner."""
    left, top = origin
    return {(x - left, y - top) for y, row in enumerate(rows) for x, pixel in enumerate(row) if pixel == RED}


class Program:
    """Use in a with block: the program ends with it, killed if it has not exited."""

    def __init__(self, segdraw, display_name, body, environment=None, scale=1, files=None, patience=30.0):
        """`body` is the point file's bytes, or None for a named pipe in its place; `environment`
        adds to one that holds nothing of the caller's desktop. `scale` is the device pixels a
        logical pixel of the window takes, as the environment sets it (QT_SCALE_FACTOR, say).
        `files`: more files for the working directory, each name to its bytes. `patience`: the
        seconds that the window may take to show, and again to be painted."""
        self.scale = scale
        self.patience = patience
        self.folder = tempfile.TemporaryDirectory(prefix="segdraw-e2e-")
        self.body_path = os.path.join(self.folder.name, "body.txt")
        if body is None:
            os.mkfifo(self.body_path)
        else:
            self.write_body(body)
        for name, content in (files or {}).items():
            with open(os.path.join(self.folder.name, name), "wb") as file:
                file.write(content)
        self.runtime = runtime_folder()
        environment = isolated_environment(self.runtime.name, DISPLAY=display_name, **(environment or {}))
        self.process = subprocess.Popen([segdraw], cwd=self.folder.name, env=environment,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        self.errors = []  # (time, line) as they come
        self._reader = threading.Thread(target=self._read_errors, daemon=True)
        self._reader.start()
        self.connection = x11.connect(display_name)

    def __enter__(self):
        try:
            self.window = x11.find_window(self.connection, self.process.pid, 2 * self.patience,
                                          alive=lambda: self.process.poll() is None)
            self.wait_until_painted(self.patience)
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, kind, *rest):
        if self.process.poll() is None:
            self.process.kill()
        code = self.process.wait()
        self._reader.join(5)
        if kind is not None:  # the test failed: say what the program said
            print(f"segdraw ended with {code}; its standard error:")
            for _, line in self.errors[-40:]:
                print("   ", line)
        self.connection.close()
        self.folder.cleanup()
        self.runtime.cleanup()
        return False

    def write_body(self, body):
        """Writes the point file anew, for the next press."""
        try:
            with open(self.body_path, "wb") as file:
                file.write(body.encode() if isinstance(body, str) else body)
        except OSError as error:  # a full disk, say
            raise Skipped(f"cannot write a point file of {len(body)} bytes: {error}") from error

    def _read_errors(self):
        for line in self.process.stderr:
            self.errors.append((time.monotonic(), line.rstrip("\n")))

    def error_lines(self):
        return [line for _, line in self.errors]

    def at(self, x, y):
        """A place of the window's layout, given in logical pixels, in the window's device pixels."""
        return device_edge(x, self.scale), device_edge(y, self.scale)

    def click(self, x, y):
        """A left click at a place of the layout, given in logical pixels."""
        self.window.click(*self.at(x, y))

    def wait_until_painted(self, timeout=30.0):
        """A window can be mapped before its program paints it or handles input: wait until the
        drawing area stands out from the window and the picture holds still."""
        deadline = time.monotonic() + timeout
        previous = None
        while time.monotonic() < deadline and self.process.poll() is None:
            width, height = self.window.size()
            data = bytes(self.window.raw_pixels(0, 0, width, height))
            x, y = self.at(AREA_X, AREA_Y)
            corner, outside = (y * width + x) * 4, ((y - 1) * width + x - 1) * 4
            painted = data[corner:corner + 3] != data[outside:outside + 3]
            if painted and data == previous:
                return
            previous = data
            time.sleep(0.1)
        raise TimeoutError("the window was never painted")

    def wait_for_red(self, expected, timeout=10.0):
        """Waits until the drawing area shows the expected red pixels, in device pixels; returns
        what it shows."""
        deadline = time.monotonic() + timeout
        while True:
            shown = red_pixels(self.window.pixels(), self.at(AREA_X, AREA_Y))
            if shown == expected or time.monotonic() > deadline:
                return shown
            time.sleep(0.05)

    def count_in_area(self, channel, x=0, y=0, width=AREA_WIDTH, height=AREA_HEIGHT):
        """How many device pixels of (part of) the drawing area, given in logical pixels, have 255
        in a channel (0 blue, 1 green, 2 red), counted fast: the area's background has none in any."""
        left, top = self.at(AREA_X + x, AREA_Y + y)
        right, bottom = self.at(AREA_X + x + width, AREA_Y + y + height)
        data = bytes(self.window.raw_pixels(left, top, right - left, bottom - top))
        return data[channel::4].count(255)

    def wait_for_exit_or_errors(self, count, timeout):
        """Until standard error has `count` lines, or the program has ended and said all."""
        deadline = time.monotonic() + timeout
        while len(self.errors) < count and time.monotonic() < deadline:
            if self.process.poll() is not None:
                self._reader.join(5)
                return
            time.sleep(0.005)

    def exit_code(self, timeout=60.0):
        code = self.process.wait(timeout)
        self._reader.join(5)
        return code


def run(scenarios):
    """window_test-style main: SEGDRAW DISPLAY-FILE SCENARIO [ARGUMENTS...]."""
    segdraw, display_file, scenario = sys.argv[1:4]
    with open(display_file) as file:
        display_name = file.read().strip()
    try:
        scenarios[scenario](segdraw, display_name, *sys.argv[4:])
    except CheckFailed as failure:
        print("FAILED:", failure)
        sys.exit(1)
    except Skipped as reason:
        print("skipped:", reason)
        return
    print("passed:", scenario)
