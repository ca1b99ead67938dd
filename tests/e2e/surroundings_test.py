"""The built program under what its surroundings may do to it, in a real X server: standard output
and error into a pipe whose reader has gone, so that the line an error writes cannot be written;
a standard descriptor closed; libraries named like those it needs in its working directory; a
limit on the address space the program may reserve, or on the memory of its cgroup. None may end
it, blacken its window or keep a press from drawing every line.

    surroundings_test.py SEGDRAW DISPLAY-FILE closed-stderr [slow]
    surroundings_test.py SEGDRAW DISPLAY-FILE closed-descriptor plain|slow 0|1|2
    surroundings_test.py SEGDRAW DISPLAY-FILE planted-libraries plain|slow PLANTED-LIBRARY
    surroundings_test.py SEGDRAW DISPLAY-FILE address-space plain|slow SCALE PLAIN-WINDOW
    surroundings_test.py SEGDRAW DISPLAY-FILE memory-cgroup plain|slow SCALE PLAIN-WINDOW
"""

import os
import random
import re
import subprocess
import sys
import time

import program
from layout import AREA_HEIGHT, AREA_WIDTH, AREA_X, AREA_Y, LOAD_AND_DRAW, QUIT
from program import CheckFailed, Program, check, line_pixels
from constrained import Launcher, NoMemoryCgroup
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
    """A point file of `count` segments inside the drawing area, from a fixed seed."""
    generator = random.Random(7)
    segments = [(generator.randrange(AREA_WIDTH), generator.randrange(AREA_HEIGHT),
                 generator.randrange(AREA_WIDTH), generator.randrange(AREA_HEIGHT)) for _ in range(count)]
    return f"{count}\n" + "".join(" ".join(map(str, s)) + "\n" for s in segments)


class Pressed:
    """What a press showed: the drawing area's device pixels once they held still (bytes, four a
    pixel), the exit code after "ukonci", standard error; or, in `failure`, why the window never
    came to a press."""

    def __init__(self, area=None, exit_code=None, errors=(), failure=None):
        self.area, self.exit_code, self.errors, self.failure = area, exit_code, list(errors), failure

    def same_as(self, other):
        return self.failure is None and self.area == other.area and self.exit_code == 0

    def red_count(self):
        return sum(1 for i in range(0, len(self.area), 4) if self.area[i:i + 3] == b"\x00\x00\xff")

    def __str__(self):
        if self.failure:
            return self.failure
        return f"{self.red_count()} red pixels, exit code {self.exit_code}, standard error {self.errors[-3:]}"


def press_under_limit(binary, display_name, body, scale, mebibytes=None, patience=30.0, cgroup=False):
    """One press of the program (segdraw, or the plain window) under a limit of so many MiB (None:
    none) at a scale, on its address space or (`cgroup`) on its memory cgroup, and then
    "ukonci"."""
    environment = {"QT_SCALE_FACTOR": str(scale)} if scale != 1 else {}
    limit = None if mebibytes is None else mebibytes << 20
    limits = {"memory_cgroup": limit} if cgroup else {"address_space": limit}
    try:
        with Launcher(binary, **limits) as launcher, \
                Program(launcher, display_name, body, environment, scale=scale, patience=patience) as window:
            left, top = window.at(AREA_X, AREA_Y)
            width, height = window.at(AREA_WIDTH, AREA_HEIGHT)
            before = bytes(window.window.raw_pixels(left, top, width, height))
            window.click(*LOAD_AND_DRAW)
            deadline = time.monotonic() + patience
            shown, previous = None, None
            while time.monotonic() < deadline and window.process.poll() is None:
                shown = bytes(window.window.raw_pixels(left, top, width, height))
                if shown != before and shown == previous:
                    break
                previous = shown
                time.sleep(0.5 * SLACK)
            window.click(*QUIT)
            try:
                code = window.exit_code(patience)
            except subprocess.TimeoutExpired:
                code = "none: it did not end"
            return Pressed(shown, code, window.error_lines())
    except (TimeoutError, x11.error.XError) as failure:  # no window, one never painted, or gone
        return Pressed(failure=f"{type(failure).__name__}: {failure}")


def lowest_working_limit(works, start, step, most):
    """The lowest limit in MiB at which works(limit) holds, or None up to `most`: a scan up from
    `start` in steps, which a limit does not pass where it fails lower down and works higher up
    (a plain Qt window that works under a limit may fail under a larger one, whose room lets its
    threads reserve heaps of their own), and then halving the last step."""
    below, limit = None, start
    while not works(limit):
        below, limit = limit, limit + step
        if limit > most:
            return None
    while below is not None and limit - below > 1:
        middle = (below + limit) // 2
        below, limit = (below, middle) if works(middle) else (middle, limit)
    return limit


def press_at_every_limit(segdraw, display_name, scale, plain_window, cgroup, search, limits, where):
    """A press of 10^4 segments under each of the limits above the lowest at which the plain Qt
    window draws them as it does without one (found in range(*search), in MiB): every pixel that
    segdraw draws without a limit, nothing on standard error, and exit 0 after "ukonci". `limits`
    gives the limits to try from that lowest one; `where` names a limit in the messages."""
    body = in_area_segments(10_000)
    started = time.monotonic()
    plain = press_under_limit(plain_window, display_name, body, scale)
    check(plain.failure is None, f"the plain window without a limit: {plain}")
    # A window that has not painted several times later than it does without a limit will not.
    patience = max(5.0, 3 * (time.monotonic() - started)) * SLACK
    start, most, step = search
    floor = lowest_working_limit(
        lambda mebibytes: press_under_limit(plain_window, display_name, body, scale, mebibytes, patience,
                                            cgroup=cgroup).same_as(plain),
        start=start, step=step, most=most)
    if floor is None:
        raise program.Skipped(f"a plain Qt window at scale {scale} draws its lines under none of the limits up to {most} MiB here")
    print(f"the plain window draws its lines at scale {scale} from a limit of {floor} MiB")
    unlimited = press_under_limit(segdraw, display_name, body, scale)
    check(unlimited.failure is None and unlimited.errors == [] and unlimited.exit_code == 0,
          f"segdraw without a limit: {unlimited}")
    if scale == 1:
        expected = set().union(*(line_pixels(*map(int, line.split())) for line in body.splitlines()[1:]))
        red = {(i // 4 % AREA_WIDTH, i // 4 // AREA_WIDTH) for i in range(0, len(unlimited.area), 4)
               if unlimited.area[i:i + 3] == b"\x00\x00\xff"}
        check(red == expected, f"without a limit: {len(expected ^ red)} red pixels amiss")
    for mebibytes in limits(floor):
        limited = press_under_limit(segdraw, display_name, body, scale, mebibytes, 30.0 * SLACK, cgroup=cgroup)
        print(f"{mebibytes} MiB: {limited}")
        check(limited.same_as(unlimited) and limited.errors == [],
              f"{where(f'{mebibytes} MiB')} at scale {scale}: {limited}; without a limit: {unlimited}")


def address_space(segdraw, display_name, speed, scale, plain_window, *_):
    """Under a limit on the address space, from the lowest at which a plain Qt window of the same
    layout draws a press's lines as it does without one, measured here, up to 400 MiB: the window
    paints, a press of 10^4 segments draws every pixel that it draws without a limit, Qt says
    nothing on standard error, and "ukonci" ends the program with 0."""
    press_at_every_limit(
        segdraw, display_name, int(scale), plain_window, cgroup=False, search=(64, 400, 8),
        limits=lambda floor: sorted({floor, floor + 2, floor + 8} | {m for m in (150, 200, 256, 300, 400) if m > floor}),
        where=lambda limit: f"under {limit}")


def memory_cgroup(segdraw, display_name, speed, scale, plain_window, *_):
    """In a memory cgroup, from the lowest limit at which a plain Qt window of the same layout draws
    a press's lines as it does without one, measured here from 8 MiB up, to 256 MiB: the window
    shows, a press of 10^4 segments draws every pixel that it draws without a limit, nothing is
    said on standard error, and "ukonci" ends the program with 0; where a cgroup cannot be made
    (it takes root) the test says so and skips."""
    scale = int(scale)
    try:
        press_under_limit(plain_window, display_name, "0", scale, 256, 30.0, cgroup=True)
    except NoMemoryCgroup as reason:
        raise program.Skipped(str(reason)) from None
    press_at_every_limit(
        segdraw, display_name, scale, plain_window, cgroup=True, search=(8, 256, 4),
        limits=lambda floor: sorted({floor, floor + 1, floor + 2, floor + 4, floor + 8}
                                    | {m for m in (16, 24, 32, 48, 64, 128, 256) if m > floor}),
        where=lambda limit: f"in a memory cgroup of {limit}")


if __name__ == "__main__":
    if len(sys.argv) > 4 and sys.argv[4] == "slow":
        SLACK = 4.0
    program.run({"closed-stderr": closed_stderr, "closed-descriptor": closed_descriptor,
                 "planted-libraries": planted_libraries, "address-space": address_space,
                 "memory-cgroup": memory_cgroup})
