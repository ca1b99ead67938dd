"""The built program under what its surroundings may do to it, in a real X server: standard output
and error into a pipe whose reader has gone, so that the line an error writes cannot be written;
a standard descriptor closed; libraries named like those it needs in its working directory; a
limit on the address space the program may reserve. None may end it, blacken its window or keep
a press from drawing every line.

    surroundings_test.py SEGDRAW DISPLAY-FILE closed-stderr [slow]
    surroundings_test.py SEGDRAW DISPLAY-FILE closed-descriptor plain|slow 0|1|2
    surroundings_test.py SEGDRAW DISPLAY-FILE planted-libraries plain|slow PLANTED-LIBRARY
    surroundings_test.py SEGDRAW DISPLAY-FILE address-space plain|slow MEBIBYTES
"""

import os
import random
import re
import subprocess
import sys
import time

import program
from layout import AREA_HEIGHT, AREA_WIDTH, LOAD_AND_DRAW, QUIT
from program import CheckFailed, Program, check, line_pixels
from constrained import Launcher
import x11

SLACK = 1.0  # how much slower the build runs than a plain one


def red_shown(segdraw_window, expected, timeout):
    """What the drawing area shows once it shows the expected red pixels, or once `timeout` has
    passed; a window that went with its program fails the test."""
    try:
        return segdraw_window.wait_for_red(expected, timeout)
    except x11.error.XError:
        raise CheckFailed(f"the window went: the program ended with {segdraw_window.process.wait(10)}") from None


def closed_stderr(segdraw, display_name, speed="plain", *_):
    """The press's last segment is vertical, so its second pass divides by zero, and the error's
    line goes to a pipe that nobody reads: the line is lost, the window goes on and presses
    again, and "ukonci" still ends the program with 0."""
    expected = line_pixels(100, 10, 100, 90)
    with Launcher(segdraw, streams_into_closed_pipe=True) as launcher, \
            Program(launcher, display_name, "1 100 10 100 90") as segdraw_window:
        for press in range(2):
            segdraw_window.window.click(*LOAD_AND_DRAW)
            check(red_shown(segdraw_window, expected, 10 * SLACK) == expected, f"press {press}: the line is missing")
            time.sleep(0.5 * SLACK)  # the error comes right after the line
            check(segdraw_window.process.poll() is None,
                  f"press {press}: the program ended, with {segdraw_window.process.returncode}")
        segdraw_window.window.click(*QUIT)
        check(segdraw_window.exit_code() == 0, "exit code after ukonci")


def answers_ping(display_name, segdraw_window, timeout):
    """Whether the window answers a window manager's liveness check within `timeout`."""
    pings = x11.Pings(display_name)
    try:
        segdraw_window.window.ping(1)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if 1 in pings.answered():
                return True
            time.sleep(0.02)
        return False
    finally:
        pings.close()


def closed_descriptor(segdraw, display_name, speed, descriptor, *_):
    """Started with standard input, output or error closed, the program has /dev/null in its
    place, not a file or connection of its own: each press, whose second pass divides by zero,
    draws its line, the window answers, and "ukonci" ends the program with 0. The error's line
    shows whenever standard error is open, and goes nowhere when it is not."""
    descriptor = int(descriptor)
    expected = line_pixels(100, 10, 100, 90)
    with Launcher(segdraw, closed_descriptor=descriptor) as launcher, \
            Program(launcher, display_name, "1 100 10 100 90") as segdraw_window:
        held = os.readlink(f"/proc/{segdraw_window.process.pid}/fd/{descriptor}")
        check(held == "/dev/null", f"descriptor {descriptor} holds {held}")
        for press in range(2):
            segdraw_window.window.click(*LOAD_AND_DRAW)
            check(red_shown(segdraw_window, expected, 10 * SLACK) == expected, f"press {press}: the line is missing")
            if descriptor == 2:
                time.sleep(0.5 * SLACK)  # the error comes right after the line
            else:
                segdraw_window.wait_for_exit_or_errors(press + 1, 10 * SLACK)
            check(segdraw_window.process.poll() is None,
                  f"press {press}: the program ended, with {segdraw_window.process.returncode}")
            check(answers_ping(display_name, segdraw_window, 5 * SLACK), f"press {press}: the window does not answer")
        segdraw_window.window.click(*QUIT)
        check(segdraw_window.exit_code(10 * SLACK) == 0, "exit code after ukonci")
        said = [] if descriptor == 2 else [program.DIVISION_BY_ZERO] * 2
        check(segdraw_window.error_lines() == said, f"standard error: {segdraw_window.error_lines()}")


def needed_libraries(binary):
    """The names of the shared libraries that the binary needs, from its dynamic section."""
    section = subprocess.run(["readelf", "-d", binary], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", section)


def planted_libraries(segdraw, display_name, speed, planted, *_):
    """The working directory holds a library under the name of each that the program needs, and
    of Qt's X11 platform library, which Qt loads later: the program loads none of them (it would
    not start, or say so), maps no file of the folder, and a press draws as ever."""
    with open(planted, "rb") as file:
        library = file.read()
    names = needed_libraries(segdraw) + ["libQt6XcbQpa.so.6"]
    expected = line_pixels(100, 10, 100, 90)
    try:
        with Program(segdraw, display_name, "1 100 10 100 90",
                     files={name: library for name in names}) as segdraw_window:
            segdraw_window.window.click(*LOAD_AND_DRAW)
            check(red_shown(segdraw_window, expected, 10 * SLACK) == expected, "the line is missing")
            segdraw_window.wait_for_exit_or_errors(1, 10 * SLACK)
            with open(f"/proc/{segdraw_window.process.pid}/maps") as maps:
                mapped = {line.split(maxsplit=5)[-1].strip() for line in maps if line.count(" ") >= 5}
            folder = segdraw_window.folder.name + "/"
            check(not any(path.startswith(folder) for path in mapped),
                  f"mapped from the working directory: {sorted(p for p in mapped if p.startswith(folder))}")
            segdraw_window.window.click(*QUIT)
            check(segdraw_window.exit_code() == 0, "exit code after ukonci")
            check(segdraw_window.error_lines() == [program.DIVISION_BY_ZERO],
                  f"standard error: {segdraw_window.error_lines()}")
    except TimeoutError as failure:  # from Program: the program did not start
        raise CheckFailed(f"with the planted libraries: {failure}") from failure


def in_area_segments(count):
    """A point file of `count` segments inside the drawing area, from a fixed seed, and the red
    pixels it draws."""
    generator = random.Random(7)
    segments = [(generator.randrange(AREA_WIDTH), generator.randrange(AREA_HEIGHT),
                 generator.randrange(AREA_WIDTH), generator.randrange(AREA_HEIGHT)) for _ in range(count)]
    expected = set()
    for segment in segments:
        expected |= line_pixels(*segment)
    return f"{count}\n" + "".join(" ".join(map(str, s)) + "\n" for s in segments), expected


def address_space(segdraw, display_name, speed, mebibytes, *_):
    """Under a limit of so many MiB, where a plain Qt window of the same layout paints: the
    window paints (Program waits until the drawing area stands out from the window), a press of
    10^4 segments draws every pixel of them, Qt says nothing on standard error, and "ukonci"
    ends the program with 0."""
    body, expected = in_area_segments(10_000)
    try:
        with Launcher(segdraw, address_space=int(mebibytes) << 20) as launcher, \
                Program(launcher, display_name, body) as segdraw_window:
            segdraw_window.window.click(*LOAD_AND_DRAW)
            shown = red_shown(segdraw_window, expected, 30 * SLACK)
            check(shown == expected, f"{len(expected - shown)} red pixels missing, {len(shown - expected)} too many")
            segdraw_window.window.click(*QUIT)
            check(segdraw_window.exit_code() == 0, "exit code after ukonci")
            check(segdraw_window.error_lines() == [], f"standard error: {segdraw_window.error_lines()}")
    except TimeoutError as failure:  # from Program: no window, or one never painted
        raise CheckFailed(f"under {mebibytes} MiB: {failure}") from failure


if __name__ == "__main__":
    if len(sys.argv) > 4 and sys.argv[4] == "slow":
        SLACK = 4.0
    program.run({"closed-stderr": closed_stderr, "closed-descriptor": closed_descriptor,
                 "planted-libraries": planted_libraries, "address-space": address_space})
