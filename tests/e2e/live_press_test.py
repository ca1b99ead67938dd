"""A long press in a real X server: the window stays alive while it runs, and holds input until it
has ended. Each point file ends in a vertical segment, so the press ends with the line
"division by zero" on standard error: the moment it ends, seen from outside.

While the press runs, the test pings the window as a window manager would, watches the drawing
area fill, and covers part of it with another window and uncovers it again. Input given during
the press (a click on "ukonci", the Space key on the focused "nacitaj a kresli", a close
request from the frame) must take effect only after the press. Prints what it measured.

    live_press_test.py SEGDRAW DISPLAY-FILE SCENARIO [SHRINK]

SHRINK divides the sizes of the files, for builds that run many times slower (sanitizers).
"""

import statistics
import sys
import threading
import time

import program
from program import AREA_HEIGHT, AREA_WIDTH, DIVISION_BY_ZERO, LOAD_AND_DRAW, QUIT, Program, check
import x11

GREEN = 0x00FF00
COVER = (200, 100, 200, 150)  # x, y, width, height in the drawing area
# Below this a press is too short to show anything about the loop.
SHORTEST_PRESS = 0.3


def drawing_bound(lines=5_000_000):
    """Long in-area lines, row after row from the top, so that the picture fills all through
    the press."""
    per_row = lines // AREA_HEIGHT // 50 * 50
    rows = [("".join(f"{x} {y} {x + 600} {y}\n" for x in range(50)) * (per_row // 50)).encode()
            for y in range(AREA_HEIGHT)]
    return f"{per_row * AREA_HEIGHT + 1}\n".encode() + b"".join(rows) + b"100 10 100 90\n"


def reading_bound(zeros=384 << 20):
    """One segment whose first number has a long run of leading zeros: nothing to draw for most
    of the press, and nothing for the workers to share, since the run holds no whitespace."""
    return b"1 " + b"0" * zeros + b"100 10 100 90\n"


class PingWatch:
    """Pings the window every 20 ms from a thread of its own and times each answer."""

    def __init__(self, segdraw_window, display_name):
        connection = x11.connect(display_name)
        self.window = x11.Window(connection, connection.create_resource_object(
            "window", segdraw_window.window.window.id))
        self.pings = x11.Pings(display_name)
        self.sent, self.answered = {}, {}
        self.running = True
        self.threads = [threading.Thread(target=self._send, daemon=True),
                        threading.Thread(target=self._receive, daemon=True)]
        for thread in self.threads:
            thread.start()

    def _send(self):
        serial = 0
        while self.running:
            serial += 1
            self.sent[serial] = time.monotonic()
            self.window.ping(serial)
            time.sleep(0.02)

    def _receive(self):
        while self.running:
            message = self.pings.connection.next_event()
            if message.type == x11.X.ClientMessage and message.data[1][0] == self.pings.ping_atom:
                self.answered.setdefault(message.data[1][1], time.monotonic())

    def stop(self):
        self.running = False
        self.threads[0].join()
        self.window.ping(0)  # wakes the receiving thread, if the program still answers
        self.threads[1].join(1)

    def latencies(self, start, end):
        """Answer times of the pings sent between start and end; None where none came."""
        return [self.answered[s] - t if s in self.answered else None
                for s, t in sorted(self.sent.items()) if start <= t <= end]


# How much slower than a plain build the program may run: sanitizer builds run many times so.
SLACK = 1.0


def observe_press(segdraw_window, display_name, during_press=()):
    """Clicks "nacitaj a kresli" and watches until the press ends. `during_press` holds
    (seconds after the click, action) pairs. Returns the figures."""
    window = segdraw_window.window
    watch = PingWatch(segdraw_window, display_name)
    errors_before = len(segdraw_window.errors)
    actions = sorted(during_press, key=lambda pair: pair[0])
    frames, cover, uncovered, repainted = [], None, None, None
    click = time.monotonic()
    window.click(*LOAD_AND_DRAW)
    while len(segdraw_window.errors) == errors_before:
        now = time.monotonic()
        check(now - click < 120, "the press did not end within two minutes")
        check(segdraw_window.process.poll() is None, "the program ended during the press")
        while actions and now - click >= actions[0][0]:
            actions.pop(0)[1]()
        frames.append((now, segdraw_window.count_in_area(2)))
        if cover is None and now - click > 0.1:
            cover = window.cover(*COVER, GREEN)
        elif cover is not None and uncovered is None and now - click > 0.2:
            cover.destroy()
            window.connection.sync()
            uncovered = time.monotonic()
        elif uncovered is not None and repainted is None and segdraw_window.count_in_area(1, *COVER) == 0:
            repainted = now
        time.sleep(0.005)
    end = segdraw_window.errors[errors_before][0]
    watch.stop()
    check(segdraw_window.errors[errors_before][1] == DIVISION_BY_ZERO,
          f"standard error: {segdraw_window.error_lines()}")
    check(not actions, "the press ended before the input meant for it was given")

    duration = end - click
    check(duration >= SHORTEST_PRESS, f"the press took {duration:.3f} s: too short to tell anything")
    latencies = watch.latencies(click, end - 0.1)
    check(latencies and None not in latencies, f"{latencies.count(None)} of {len(latencies)} pings went unanswered")
    changes = [t for (t, count), (_, before) in zip(frames[1:], frames) if count != before]
    lit = next((t for t, count in frames if count > 0), None)
    figures = {
        "press": duration,
        "pings": len(latencies),
        "ping median": statistics.median(latencies),
        "ping max": max(latencies),
        "first lines": (lit - click) if lit else None,
        "picture changes": len(changes),
        "longest between changes": max((b - a for a, b in zip(changes, changes[1:])), default=None),
        "uncovered repainted": (repainted - uncovered) if repainted and uncovered else None,
    }
    print(", ".join(f"{name} {value:.3f}" if isinstance(value, float) else f"{name} {value}"
                    for name, value in figures.items()))
    check(figures["ping max"] < 1.0 * SLACK, f"a ping took {figures['ping max']:.3f} s to be answered")
    check(repainted is not None, "the uncovered part was not repainted during the press")
    return figures


def click_on_quit_waits(segdraw, display_name, body, draws):
    with Program(segdraw, display_name, body) as segdraw_window:
        figures = observe_press(segdraw_window, display_name,
                                [(0.15, lambda: segdraw_window.window.click(*QUIT))])
        if draws:
            check(figures["first lines"] is not None and figures["first lines"] < 0.5 * SLACK,
                  f"the first lines showed after {figures['first lines']} s")
            check(figures["picture changes"] >= 5, "the picture did not fill as the press went on")
        check(segdraw_window.exit_code() == 0, "exit code after ukonci, clicked during the press")


def drawing(segdraw, display_name, shrink="1"):
    click_on_quit_waits(segdraw, display_name, drawing_bound(5_000_000 // int(shrink)), draws=True)


def reading(segdraw, display_name, shrink="1"):
    click_on_quit_waits(segdraw, display_name, reading_bound((384 << 20) // int(shrink)), draws=False)


def held_input(segdraw, display_name, shrink="1"):
    """Each kind of input, given during a press, takes effect after it."""
    body = drawing_bound(5_000_000 // int(shrink))
    with Program(segdraw, display_name, body) as segdraw_window:
        # Space on the focused "nacitaj a kresli" during a press runs a second press after it.
        observe_press(segdraw_window, display_name, [(0.1, lambda: segdraw_window.window.key("space"))])
        deadline = time.monotonic() + 120
        while len(segdraw_window.errors) < 2 and time.monotonic() < deadline:
            check(segdraw_window.process.poll() is None, "the program ended")
            time.sleep(0.01)
        check(segdraw_window.error_lines() == [DIVISION_BY_ZERO] * 2,
              f"Space during a press ran no press after it: {segdraw_window.error_lines()}")
        # A close request from the frame during a press closes the window after it.
        observe_press(segdraw_window, display_name, [(0.1, segdraw_window.window.request_close)])
        check(segdraw_window.exit_code() == 0, "exit code after a close request during a press")


if __name__ == "__main__":
    if len(sys.argv) > 4 and sys.argv[4] != "1":
        SLACK = 4.0
    program.run({"drawing": drawing, "reading": reading, "held-input": held_input})
