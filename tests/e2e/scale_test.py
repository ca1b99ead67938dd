"""The drawing area at a screen's scale, through the real window: a press draws seven isolated
lines (along both axes, both diagonals, a shallow and a steep slope, one far out past two edges),
and the drawing area is measured in device pixels. Every pixel of it is the background or pure
red; the red ones are exactly the lines' pixels at that scale (device_lines.py); and, measured as
a user would, each line is max(1, round(s)) pixels across at every step, centred within half a
device pixel of the ideal line. At scale 1 these are the one-pixel lines.

On an X server of the test's own, large enough for the window at scale 4, or on Wayland under a
Weston at scale 2. Weston runs on its X11 backend in that server, the one backend here that takes
input: the headless backend has no seat, so nothing could press a button there. Prints what it
measured.

    scale_test.py SEGDRAW SCENARIO [ARGUMENTS...]

    qt-scale-factor S               the scale from QT_SCALE_FACTOR
    screen-scale-factors            1.5, from QT_SCREEN_SCALE_FACTORS
    xft-dpi                         1.5, from Xft.dpi 144 in the server's resources
    wayland EXAMPLE SCREENSHOT.png  Weston's scale 2; then a press on the example, saved
"""

import contextlib
import os
import re
import subprocess
import sys
import tempfile
import time
from fractions import Fraction

from Xlib import Xatom
from Xlib.ext import xtest

import png
import x11
from device_lines import DeviceLine, measure
from isolation import isolated_environment, runtime_folder
from layout import AREA_HEIGHT, AREA_WIDTH, AREA_X, AREA_Y, LOAD_AND_DRAW, QUIT
from program import CheckFailed, Program, check, device_edge, line_pixels
from wayland_test import TOPLEVEL, scene_graph, wait_for

SEGMENTS = [
    (20, 20, 300, 20),  # along x
    (20, 50, 20, 390),  # along y
    (60, 60, 200, 200),  # a diagonal, falling
    (60, 380, 200, 240),  # the other diagonal, rising
    (640, 330, 260, 390),  # shallow, drawn leftwards
    (330, 60, 370, 280),  # steep
    (430, -60, 1_000_430, 679_940),  # in through the top edge, out through the right, far out
]
BODY = f"{len(SEGMENTS)}\n" + "".join(" ".join(map(str, s)) + "\n" for s in SEGMENTS)
RED = 0xFF0000
WINDOW_SIZE = (784, 438)


@contextlib.contextmanager
def x_server(width=3200, height=1800):
    """An Xvfb of the test's own; yields its display name. It keeps its root's properties (the
    resources) when its last client goes."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    try:
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise CheckFailed(f"Xvfb did not start (exit code {server.wait(10)})")
        yield f":{number}"
    finally:
        server.terminate()
        server.wait(10)


class ClientArea:
    """The window's client area on a screen it does not begin at: a Wayland window in the picture
    of Weston's output. Coordinates are device pixels of the client area."""

    def __init__(self, window, x, y):
        self.window, self.x, self.y = window, x, y

    def click(self, x, y):
        self.window.click(self.x + x, self.y + y)

    def raw_pixels(self, x, y, width, height):
        return self.window.raw_pixels(self.x + x, self.y + y, width, height)


def device_rect(scale, x, y, width, height):
    left, top = device_edge(x, scale), device_edge(y, scale)
    return left, top, device_edge(x + width, scale) - left, device_edge(y + height, scale) - top


def pixel_values(area, rect):
    """The rectangle's pixels as 0xRRGGBB, row by row."""
    x, y, width, height = rect
    return [value & 0xFFFFFF for value in memoryview(bytes(area.raw_pixels(x, y, width, height))).cast("I")]


def red_of(values, width):
    return {(i % width, i // width) for i, value in enumerate(values) if value == RED}


def expected_red(segments, scale, width, height):
    expected = set()
    for segment in segments:
        expected |= DeviceLine(segment, scale).pixels(width, height)
    return expected


def check_area_placed(area, scale):
    """The drawing area fills exactly its device rectangle, in one colour; returns the colour."""
    x, y, width, height = device_rect(scale, AREA_X, AREA_Y, AREA_WIDTH, AREA_HEIGHT)
    colours = set(pixel_values(area, (x, y, width, height)))
    check(len(colours) == 1, f"the drawing area is not one colour before the press: {len(colours)} colours")
    background = colours.pop()
    for name, strip in [("above", (x, y - 1, width, 1)), ("left of", (x - 1, y, 1, height)),
                        ("below", (x, y + height, width, 1)), ("right of", (x + width, y, 1, height))]:
        check(background not in pixel_values(area, strip),
              f"the drawing area reaches {name} its device rectangle {(x, y, width, height)}")
    return background


def wait_until_shown(area, scale, timeout=20.0):
    """Weston shows a new window a while after it is mapped, growing it into place: waits until
    the client area holds still with the drawing area where it belongs; returns its colour."""
    rect = device_rect(scale, 0, 0, *WINDOW_SIZE)
    deadline = time.monotonic() + timeout
    previous = None
    while True:
        shown = pixel_values(area, rect)
        if shown == previous:
            try:
                return check_area_placed(area, scale)
            except CheckFailed:
                if time.monotonic() > deadline:
                    raise
        previous = shown
        time.sleep(0.1)


def press_and_measure(area, scale, segments=SEGMENTS, background=None, earlier=frozenset()):
    """Presses "nacitaj a kresli" and checks the drawing area in device pixels once the lines are
    all on it, over the `earlier` red pixels; returns the red pixels it shows."""
    _, _, width, height = rect = device_rect(scale, AREA_X, AREA_Y, AREA_WIDTH, AREA_HEIGHT)
    expected = set(earlier) | expected_red(segments, scale, width, height)
    area.click(*(round(p * scale) for p in LOAD_AND_DRAW))
    deadline = time.monotonic() + 10
    while True:
        values = pixel_values(area, rect)
        red = red_of(values, width)
        if red == expected or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    stray = set(values) - {background, RED}
    check(not stray, f"{sum(v in stray for v in values)} pixels neither the background nor pure red, "
                     f"such as {sorted(stray)[:4]}")
    check(red == expected, f"{len(red - expected)} red pixels too many, {len(expected - red)} missing, "
                           f"such as {sorted(red - expected)[:3]} and {sorted(expected - red)[:3]}")
    return red


def measure_lines(red, scale, segments=SEGMENTS):
    """Each line's width and centring, as a user would measure them; returns a figure to print."""
    _, _, width, height = device_rect(scale, AREA_X, AREA_Y, AREA_WIDTH, AREA_HEIGHT)
    steps, farthest = 0, Fraction(0)
    for segment in segments:
        measured, distance, faults = measure(red, segment, scale, width, height)
        check(measured > 0, f"the line {segment} has no step to measure")
        check(not faults, f"the line {segment}: {len(faults)} faults, such as {faults[:3]}")
        steps, farthest = steps + measured, max(farthest, distance)
    return (f"{len(red)} red pixels; {len(segments)} lines {DeviceLine(segments[0], scale).width} wide at each "
            f"of {steps} steps, centred within {float(farthest):.3f} of the ideal line")


def on_x11(segdraw, display_name, environment, scale):
    scale = Fraction(scale)
    with Program(segdraw, display_name, BODY, environment, scale=scale) as segdraw_window:
        window = segdraw_window.window
        size = window.size()
        check(all(abs(got - want * scale) <= 1 for got, want in zip(size, WINDOW_SIZE)),
              f"the window is {size}, not {WINDOW_SIZE} at scale {scale}: Qt took another scale")
        red = press_and_measure(window, scale, background=check_area_placed(window, scale))
        if scale == 1:
            one_pixel = set()
            for segment in SEGMENTS:
                one_pixel |= {(x, y) for x, y in line_pixels(*segment) if 0 <= x < AREA_WIDTH and 0 <= y < AREA_HEIGHT}
            check(red == one_pixel, "at scale 1 the lines are not the one-pixel lines")
        print(f"scale {scale} ({float(scale)}), window {size[0]} x {size[1]}:", measure_lines(red, scale))
        segdraw_window.click(*QUIT)
        check(segdraw_window.exit_code() == 0, "exit code after ukonci")
        check(segdraw_window.error_lines() == [], f"standard error: {segdraw_window.error_lines()}")


def qt_scale_factor(segdraw, display_name, scale):
    on_x11(segdraw, display_name, {"QT_SCALE_FACTOR": scale}, scale)


def screen_scale_factors(segdraw, display_name):
    on_x11(segdraw, display_name, {"QT_SCREEN_SCALE_FACTORS": "1.5"}, "1.5")


def xft_dpi(segdraw, display_name):
    """As a desktop sets it: Xft.dpi among the server's resources (what xrdb writes), which Qt
    reads at its start; with no QT_ variable at all, Qt scales by dpi / 96."""
    connection = x11.connect(display_name)
    connection.screen().root.change_property(connection.intern_atom("RESOURCE_MANAGER"), Xatom.STRING, 8,
                                             b"Xft.dpi:\t144\n")
    connection.sync()
    connection.close()
    on_x11(segdraw, display_name, {}, "1.5")


@contextlib.contextmanager
def weston(display_name, runtime, folder):
    """Weston at scale 2 on its X11 backend, in the X server; yields the environment of its
    clients. It neither fades the screen in at its start nor a window as it opens, so that every
    picture taken of it is a still one."""
    socket = "wayland-segdraw-scale"
    config = os.path.join(folder, "weston.ini")
    with open(config, "w") as file:
        file.write("[shell]\nstartup-animation=none\nanimation=none\nclose-animation=none\npanel-position=none\n")
    environment = isolated_environment(runtime, WAYLAND_DISPLAY=socket)
    server = subprocess.Popen(["weston", "--backend=x11-backend.so", "--use-pixman", "--scale=2", "--width=1024",
                               "--height=700", "--debug", "--idle-time=0", f"--config={config}", f"--socket={socket}"],
                              env=dict(environment, DISPLAY=display_name),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: os.path.exists(os.path.join(runtime, socket)), 20, "Weston did not start")
        yield environment
    finally:
        server.terminate()
        server.wait(10)


def wayland_client_area(connection, environment):
    """Where Weston shows the window's client area in its output, and the output's scale."""
    graph = wait_for(lambda: (lambda g: g if TOPLEVEL in g else None)(scene_graph(environment)), 20,
                     f"no {TOPLEVEL} in Weston's scene graph")
    scale = int(graph.split("scale: ", 1)[1].split()[0])
    check(scale == 2, f"Weston's output is at scale {scale}")
    view = graph[graph.index(TOPLEVEL):].split("View ", 1)[0]
    left, top, right, bottom = map(int, re.search(
        r"\[opaque: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\]", view).groups())
    check((right - left, bottom - top) == WINDOW_SIZE, f"the client area is {right - left} x {bottom - top}")
    output, = [child for child in connection.screen().root.query_tree().children
               if child.get_attributes().map_state == x11.X.IsViewable]
    return ClientArea(x11.Window(connection, output), left * scale, top * scale), scale


def park_pointer(area):
    """Weston draws the pointer into its output: out of the way, into a corner of it. The
    pointer first leaves Weston's window and comes back, so that Weston sees it enter: if the
    window was mapped under the pointer before Weston listened, Weston would not know the
    pointer is there, and would take no click."""
    width, height = area.window.size()
    screen = area.window.connection.screen()
    xtest.fake_input(area.window.connection, x11.X.MotionNotify, x=screen.width_in_pixels - 1,
                     y=screen.height_in_pixels - 1)
    area.window.connection.sync()
    time.sleep(0.1)
    xtest.fake_input(area.window.connection, x11.X.MotionNotify, x=width - 1, y=height - 1)
    area.window.connection.sync()


def wayland(segdraw, display_name, example, screenshot):
    with runtime_folder("segdraw-wayland-") as runtime, tempfile.TemporaryDirectory(prefix="segdraw-e2e-") as folder, \
            weston(display_name, runtime, folder) as environment:
        with open(os.path.join(folder, "body.txt"), "w") as file:
            file.write(BODY)
        segdraw_process = subprocess.Popen([segdraw], cwd=folder, env=dict(environment, QT_QPA_PLATFORM="wayland"),
                                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE, text=True)
        connection = x11.connect(display_name)
        try:
            area, scale = wayland_client_area(connection, environment)
            park_pointer(area)
            background = wait_until_shown(area, scale)
            red = press_and_measure(area, scale, background=background)
            print(f"Wayland, Weston at scale {scale}:", measure_lines(red, scale))

            # The README's picture at scale 2: the example pressed over the seven lines.
            with open(example) as file:
                example_body = file.read()
            with open(os.path.join(folder, "body.txt"), "w") as file:
                file.write(example_body)
            numbers = list(map(int, example_body.split()))
            segments = [tuple(numbers[1 + 4 * i:5 + 4 * i]) for i in range(numbers[0])]
            red = press_and_measure(area, scale, segments, background, red)
            park_pointer(area)
            time.sleep(0.2)
            width, height = (side * scale for side in WINDOW_SIZE)
            values = pixel_values(area, (0, 0, width, height))
            png.save_png([[(v >> 16, (v >> 8) & 0xFF, v & 0xFF) for v in values[row * width:(row + 1) * width]]
                          for row in range(height)], screenshot)
            print(f"the example: {len(segments)} lines, {len(red)} red pixels in all; saved as {screenshot}")

            area.click(*(p * scale for p in QUIT))
            segdraw_process.wait(30)
        finally:
            connection.close()
            if segdraw_process.poll() is None:
                segdraw_process.kill()
            errors = segdraw_process.communicate(timeout=10)[1]
        check(segdraw_process.returncode == 0, f"exit code {segdraw_process.returncode} after ukonci; "
                                                f"standard error: {errors[-2000:]}")
        check(not errors.strip(), f"standard error: {errors!r}")


SCENARIOS = {"qt-scale-factor": qt_scale_factor, "screen-scale-factors": screen_scale_factors,
             "xft-dpi": xft_dpi, "wayland": wayland}


def main():
    segdraw, scenario = sys.argv[1:3]
    try:
        with x_server() as display_name:
            SCENARIOS[scenario](segdraw, display_name, *sys.argv[3:])
    except CheckFailed as failure:
        print("FAILED:", failure)
        sys.exit(1)
    print("passed:", scenario, *sys.argv[3:4])


if __name__ == "__main__":
    main()
