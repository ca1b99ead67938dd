"""A long press in a real X server: the window stays alive while it runs, and holds input until it
has ended. Each point file ends in a vertical segment, so the press ends with the line
"division by zero" on standard error: the moment it ends, seen from outside.

While the press runs, the test pings the window as a window manager would, watches the drawing
area fill, and covers part of it with another window and uncovers it again. Input given during
the press (a click on "ukonci", the Space key on the focused "nacitaj a kresli", a close
request from the frame, the session's end) must take effect only after the press, and input
held for a window that has closed meanwhile is dropped. Prints what it measured.

A press must last long enough to tell anything, on a machine of any speed: the point file is
read from storage of a fixed speed (program.slow_storage), and is as large as that storage reads
in TARGET_PRESS, so that a press lasts at least so long however fast the machine draws.

    live_press_test.py SEGDRAW DISPLAY-FILE SCENARIO [slow] [SESSION-MANAGER] [scale=S]

slow: the build runs many times slower (sanitizers), and the liveness bounds are wider.
scale=S: the program runs at QT_SCALE_FACTOR S, its drawing area S x S times the pixels.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from fractions import Fraction

import program
from device_lines import DeviceLine
from layout import AREA_HEIGHT, AREA_WIDTH, LOAD_AND_DRAW, QUIT
from program import DIVISION_BY_ZERO, CheckFailed, Program, check
import x11

GREEN = 0x00FF00
COVER = (200, 100, 200, 150)  # x, y, width, height in the drawing area
# The part of the drawing area watched as it fills: every row's lines cross it, the cover does not,
# and it is small enough that watching it often loads the X server little.
WATCHED = (500, 0, 16, AREA_HEIGHT)
# A press lasts at least this long; the input meant for it comes within its first 0.3 s.
TARGET_PRESS = 1.0
# How much slower than a plain build the program may be: sanitizer builds run many times so.
SLACK = 1.0
# Device pixels a logical pixel takes.
SCALE = 1
# Presses that slow-storage-end takes at most for one in which a worker began the slow read.
SLOW_READ_PRESSES = 30


def launch(segdraw, display_name, body, environment=None):
    """The program at the test's scale, its point file on slow storage."""
    scaled = {"QT_SCALE_FACTOR": str(SCALE)} if SCALE != 1 else {}
    return Program(segdraw, display_name, body, program.slow_storage(dict(environment or {}, **scaled)),
                   scale=SCALE)


def drawing_bound(lines):
    """Long in-area lines, row after row from the top, so that the picture fills all through
    the press."""
    per_row = max(50, lines // AREA_HEIGHT // 50 * 50)
    rows = [("".join(f"{x} {y} {x + 600} {y}\n" for x in range(50)) * (per_row // 50)).encode()
            for y in range(AREA_HEIGHT)]
    return f"{per_row * AREA_HEIGHT + 1}\n".encode() + b"".join(rows) + b"100 10 100 90\n"


def reading_bound(zeros):
    """One segment whose first number has a long run of leading zeros: nothing to draw for most
    of the press, and nothing for the workers to share, since the run holds no whitespace."""
    return b"1 " + b"0" * zeros + b"100 10 100 90\n"


DRAWING, READING = drawing_bound, reading_bound


def long_press(make):
    """The point file whose press lasts at least TARGET_PRESS (program.lasting)."""
    return program.lasting(make, TARGET_PRESS)


class PingWatch:
    """Pings the window every 20 ms from a thread of its own and times each answer."""

    def __init__(self, segdraw_window, display_name):
        connection = x11.connect(display_name)
        connection.set_error_handler(lambda *_: None)  # pings to a window that has just closed
        self.window = x11.Window(connection, connection.create_resource_object(
            "window", segdraw_window.window.window.id))
        self.pings = x11.Pings(display_name)
        self.sent, self.answered = {}, {}
        self.closed = None  # when the window was unmapped, if it was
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
            elif message.type in (x11.X.UnmapNotify, x11.X.DestroyNotify) and \
                    message.window.id == self.window.window.id and self.closed is None:
                self.closed = time.monotonic()

    def stop(self):
        self.running = False
        self.threads[0].join()
        self.stopped = time.monotonic()
        self.window.ping(0)  # wakes the receiving thread, if the program still answers
        self.threads[1].join(1)

    def latencies(self, start, end):
        """Answer times of the pings sent between start and end, while the window was open.
        The window answers pings in order, so a ping that no later answer follows may have met
        the window's close on its way: its wait until the close (or the watch's end) stands for
        its time. None for a ping that the answer to a later one overtook: it was lost."""
        end = min(end, self.closed) if self.closed else end
        pings = [(s, t) for s, t in sorted(self.sent.items()) if start <= t <= end]
        last_answered = max((s for s, _ in pings if s in self.answered), default=0)
        waited_until = self.closed or self.stopped
        return [self.answered[s] - t if s in self.answered else waited_until - t if s > last_answered else None
                for s, t in pings]


def observe_press(segdraw_window, display_name, during_press=(), cover=True):
    """Clicks "nacitaj a kresli" and watches until the press ends. `during_press` holds
    (seconds after the click, action) pairs. Returns the figures."""
    window = segdraw_window.window
    watch = PingWatch(segdraw_window, display_name)
    errors_before = len(segdraw_window.errors)
    actions = sorted(during_press, key=lambda pair: pair[0])
    frames, covering, uncovered, repainted = [], None, None, None
    click = time.monotonic()
    segdraw_window.click(*LOAD_AND_DRAW)
    while len(segdraw_window.errors) == errors_before:
        now = time.monotonic()
        check(now - click < 300, "the press did not end within five minutes")
        check(segdraw_window.process.poll() is None, "the program ended during the press")
        while actions and now - click >= actions[0][0]:
            actions.pop(0)[1]()
        try:
            frames.append((now, segdraw_window.count_in_area(2, *WATCHED)))
        except x11.error.XError:
            # The window closed, as input held for the press closes it right after it; its line
            # on standard error, which says that the press has ended, may come a moment later.
            segdraw_window.wait_for_exit_or_errors(errors_before + 1, timeout=60)
            check(len(segdraw_window.errors) > errors_before, "the window closed during the press")
            break
        if cover and covering is None and now - click > 0.1:
            covering = window.cover(*segdraw_window.at(*COVER[:2]), *segdraw_window.at(*COVER[2:]), GREEN)
        elif covering is not None and uncovered is None and now - click > 0.2:
            covering.destroy()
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

    latencies = watch.latencies(click, end - 0.1)
    check(latencies and None not in latencies, f"{latencies.count(None)} of {len(latencies)} pings went unanswered")
    changes = [t for (t, count), (_, before) in zip(frames[1:], frames) if count != before]
    lit = next((t for t, count in frames if count > 0), None)
    figures = {
        "press": end - click,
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
    check(not cover or repainted is not None, "the uncovered part was not repainted during the press")
    return figures


def click_on_quit_waits(segdraw, display_name, kind, draws):
    with launch(segdraw, display_name, long_press(kind)) as segdraw_window:
        figures = observe_press(segdraw_window, display_name, [(0.15, lambda: segdraw_window.click(*QUIT))])
        if draws:
            check(figures["first lines"] is not None and figures["first lines"] < 0.5 * SLACK,
                  f"the first lines showed after {figures['first lines']} s")
            # The picture changes as often as the window's thread gets turns, which a loaded machine
            # spaces as it spaces the answers to pings.
            check(figures["picture changes"] >= 3 and figures["longest between changes"] < 1.0 * SLACK,
                  "the picture did not fill as the press went on")
        check(segdraw_window.exit_code() == 0, "exit code after ukonci, clicked during the press")


def drawing(segdraw, display_name, *_):
    click_on_quit_waits(segdraw, display_name, DRAWING, draws=True)


def reading(segdraw, display_name, *_):
    click_on_quit_waits(segdraw, display_name, READING, draws=False)


def wait_for_errors(segdraw_window, count, timeout=300):
    deadline = time.monotonic() + timeout
    while len(segdraw_window.errors) < count and time.monotonic() < deadline:
        check(segdraw_window.process.poll() is None, "the program ended")
        time.sleep(0.01)


def held_input(segdraw, display_name, *_):
    """Each kind of input, given during a press, takes effect after it."""
    with launch(segdraw, display_name, long_press(DRAWING)) as segdraw_window:
        # Space on the focused "nacitaj a kresli" during a press runs a second press after it.
        observe_press(segdraw_window, display_name, [(0.1, lambda: segdraw_window.window.key("space"))])
        wait_for_errors(segdraw_window, 2)
        check(segdraw_window.error_lines() == [DIVISION_BY_ZERO] * 2,
              f"Space during a press ran no press after it: {segdraw_window.error_lines()}")
        # A close request from the frame during a press closes the window after it.
        observe_press(segdraw_window, display_name, [(0.1, segdraw_window.window.request_close)])
        check(segdraw_window.exit_code() == 0, "exit code after a close request during a press")


def closed_drops_held_input(segdraw, display_name, *_):
    """Clicks held during a press for a window that "ukonci" closes before them run no press."""
    def quit_then_press_thrice():
        segdraw_window.click(*QUIT)
        for _ in range(3):
            segdraw_window.click(*LOAD_AND_DRAW)

    with launch(segdraw, display_name, long_press(DRAWING)) as segdraw_window:
        observe_press(segdraw_window, display_name, [(0.1, quit_then_press_thrice)], cover=False)
        check(segdraw_window.exit_code() == 0, "exit code after ukonci during a press")
        check(segdraw_window.error_lines() == [DIVISION_BY_ZERO],
              f"presses ran after the window had closed: {segdraw_window.error_lines()}")


class SessionManager:
    """The tests' own session manager (SessionManager.cpp), which ends its session on demand."""

    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
        check(self.address, "the session manager did not start")

    def wait_for_client(self):
        check(self.process.stdout.readline().strip() == "registered", "the program did not join the session")

    def end_session(self):
        self.process.stdin.write("end\n")
        self.process.stdin.flush()

    def close(self):
        self.process.kill()
        self.process.wait()


def session_end(segdraw, display_name, slow=None, manager_path=None, *_):
    """The session's end quits the program: at once while idle, after the press during one."""
    body = long_press(DRAWING)
    manager = SessionManager(manager_path)
    try:
        for during_press in (False, True):
            with launch(segdraw, display_name, body, {"SESSION_MANAGER": manager.address}) as segdraw_window:
                manager.wait_for_client()
                if not during_press:
                    asked = time.monotonic()
                    manager.end_session()
                    check(segdraw_window.exit_code(10) == 0, "exit code after the session's end")
                    print(f"idle: ended {time.monotonic() - asked:.3f} s after the session's end")
                    continue
                shown = []
                observe_press(segdraw_window, display_name, [
                    (0.1, manager.end_session),
                    (0.3, lambda: shown.append(segdraw_window.window.viewable())),
                ], cover=False)
                check(shown == [True], "the window closed during the press")
                check(segdraw_window.exit_code() == 0, "exit code after the session's end during a press")
    finally:
        manager.close()


def slow_pipe(segdraw, display_name, *_):
    """A point file that is a named pipe, fed slowly by its writer: the press waits for each
    piece, and the window stays alive meanwhile, then every line is drawn."""
    segments = [(10 + 3 * i, 20, 10 + 3 * i, 380 - i) for i in range(150)] + [(100, 10, 100, 90)]
    data = (f"{len(segments)}\n" + "".join(" ".join(map(str, s)) + "\n" for s in segments)).encode()
    expected = set()
    for segment in segments:
        expected |= DeviceLine(segment, SCALE).pixels(round(AREA_WIDTH * SCALE), round(AREA_HEIGHT * SCALE))
    with launch(segdraw, display_name, None) as segdraw_window:
        def feed():
            with open(segdraw_window.body_path, "wb", buffering=0) as pipe:  # waits for the press
                for at in range(0, len(data), len(data) // 40 + 1):
                    pipe.write(data[at:at + len(data) // 40 + 1])
                    time.sleep(0.025)

        writer = threading.Thread(target=feed, daemon=True)
        writer.start()
        observe_press(segdraw_window, display_name)
        writer.join(10)
        shown = segdraw_window.wait_for_red(expected)
        check(shown == expected, f"{len(shown - expected)} red pixels too many, {len(expected - shown)} missing")
        segdraw_window.click(*QUIT)
        check(segdraw_window.exit_code() == 0, "exit code after ukonci")


def slow_storage_end(segdraw, display_name, *_):
    """A press that ends in the division error while the block after the first is still being
    read from slow storage: each read past the first 64 KiB waits three seconds, and the window
    answers the pings all the while, until the read is in and the press has ended. The file's
    first block holds the records and the one that divides; what follows is only read, by a
    worker that reads ahead. On a busy machine the press may end before a worker begins that
    read, which is then dropped: the press is taken again, in a window of its own each time,
    until a worker began it."""
    head = "50\n" + "".join(f"{10 + 10 * i} 20 {30 + 10 * i} 390\n" for i in range(50)) + "7 8 7 9\n"
    body = head + "1 2 3 4\n" * ((400 << 10) // 8)
    reads_ahead = os.cpu_count() > 1 and len(os.sched_getaffinity(0)) > 1
    for press in range(1, (SLOW_READ_PRESSES if reads_ahead else 1) + 1):
        with tempfile.TemporaryDirectory(prefix="segdraw-slow-reads-") as folder:
            begun = os.path.join(folder, "begun")
            environment = {"SEGDRAW_SLOW_READS": "65536:3000", "SEGDRAW_SLOW_READS_BEGUN": begun}
            with launch(segdraw, display_name, body, environment) as segdraw_window:
                try:
                    figures = observe_press(segdraw_window, display_name, cover=False)
                except CheckFailed:
                    if reads_ahead and not os.path.exists(begun):
                        continue  # no read was out at its end: not the press this tests
                    raise
                if reads_ahead and not os.path.exists(begun):
                    continue
                if reads_ahead:
                    check(figures["press"] > 2.5, "the press ended before the slow read had come")
                    print(f"a worker began the slow read in press {press}")
                segdraw_window.click(*QUIT)
                check(segdraw_window.exit_code() == 0, "exit code after ukonci")
                return
    raise CheckFailed(f"no worker began the slow read in {SLOW_READ_PRESSES} presses")


if __name__ == "__main__":
    if len(sys.argv) > 4 and sys.argv[4] == "slow":
        SLACK = 4.0
        program.READ_RATE //= 4
    for argument in [a for a in sys.argv[4:] if a.startswith("scale=")]:
        sys.argv.remove(argument)
        SCALE = Fraction(argument.split("=", 1)[1])
    program.run({"drawing": drawing, "reading": reading, "held-input": held_input,
                 "closed-drops-held-input": closed_drops_held_input, "session-end": session_end,
                 "slow-pipe": slow_pipe, "slow-storage-end": slow_storage_end})
