"""A long press shows its progress on the desktop's task bar: on a session bus of the test's own
(the test runs under dbus-run-session), dbus-monitor watches the launcher-entry signals that
segdraw sends. A press of over a second, its file read from storage of a fixed speed
(program.slow_storage) so that it lasts so long on a machine of any speed, must give rising
updates, the first about half a second after the click, no two closer than a tenth of a second,
the file read to its end, and a last one that hides the progress, though the press ends in the
division error.
No update may come within 0.4 s of a click, so a press of 10^4 segments, which ends by then
wherever no sanitizer slows it down, must give none.

The session bus may also stop in the middle of a press: the press and the program go on.

    progress_test.py SEGDRAW DISPLAY-FILE progress|bus-stops [slow]

slow: the build runs many times slower (sanitizers): the storage reads at a quarter of the speed,
and the files are a quarter as large.
"""

import os
import re
import subprocess
import sys
import threading
import time

import live_press_test
import program
from layout import LOAD_AND_DRAW, QUIT
from program import Program, check

INTERFACE = "com.canonical.Unity.LauncherEntry"
APPLICATION = "application://org.segdraw.Segdraw.desktop"
PATH_PREFIX = "/com/canonical/unity/launcherentry/"


class Monitor:
    """dbus-monitor on the session bus, for the launcher-entry signals: each (time, path,
    application, progress, visible) as it comes."""

    def __init__(self):
        self.process = subprocess.Popen(["dbus-monitor", "--session", f"type='signal',interface='{INTERFACE}'"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.text = []
        self.reader = threading.Thread(target=lambda: self.text.extend(self.process.stdout), daemon=True)
        self.reader.start()
        time.sleep(0.5)  # listening before anything is sent

    def updates(self):
        self.process.terminate()
        self.process.wait(10)
        self.reader.join(5)
        found = []
        for block in "".join(self.text).split("\nsignal ")[1:]:
            if f"interface={INTERFACE}; member=Update" not in block:
                continue
            path = re.search(r"path=(\S+);", block).group(1)
            application = re.search(r'^\s*string "([^"]*)"', block, re.M).group(1)
            progress = float(re.search(r'string "progress"\s+variant\s+double (\S+)', block).group(1))
            visible = re.search(r'string "progress-visible"\s+variant\s+boolean (\w+)', block).group(1) == "true"
            found.append((float(re.search(r"time=([0-9.]+)", block).group(1)), path, application, progress, visible))
        return found


def press(segdraw, display_name, body):
    """A press on `body`, on slow storage, with a bus to send to; the updates seen, when the click
    came (the monitor's clock), and how long the press took."""
    address = {"DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"]}
    with Program(segdraw, display_name, body, program.slow_storage(address)) as segdraw_window:
        monitor = Monitor()
        click, started = time.time(), time.monotonic()
        segdraw_window.window.click(*LOAD_AND_DRAW)
        segdraw_window.wait_for_exit_or_errors(1, timeout=300)
        time.sleep(0.5)  # the last update may follow the end of the press
        check(segdraw_window.error_lines() == [program.DIVISION_BY_ZERO],
              f"standard error: {segdraw_window.error_lines()}")
        return monitor.updates(), click, segdraw_window.errors[0][0] - started


def long_press(segdraw, display_name):
    updates, click, took = press(segdraw, display_name, program.lasting(live_press_test.DRAWING, 1.5))
    print(f"press: {took:.3f} s")
    check(took >= 1.0, f"a press on a file that storage reads in 1.5 s took {took:.3f} s")
    print("updates:", ", ".join(f"{when - click:.2f} s {share:.3f}{'' if visible else ' hidden'}"
                                for when, _, _, share, visible in updates))
    # How many depends on how far reading runs ahead of drawing here: at least one shown, and
    # the one that hides it.
    check(len(updates) >= 2, f"{len(updates)} updates in a press of over a second")
    for when, path, application, share, visible in updates:
        check(path.startswith(PATH_PREFIX) and application == APPLICATION, f"an update from {path} for {application}")
    check(updates[0][0] - click >= 0.4, f"the first update came {updates[0][0] - click:.3f} s after the click")
    shown = [update for update in updates if update[4]]
    check(shown and shown == updates[:-1] and not updates[-1][4], "the last update, and only it, hides the progress")
    shares = [update[3] for update in updates]
    check(shares == sorted(shares), f"the shares fall: {shares}")
    check(max(shares) >= 0.99, f"the file was read to its end, but the progress reached {max(shares)}")
    gaps = [b[0] - a[0] for a, b in zip(shown, shown[1:])]
    check(not gaps or min(gaps) >= 0.09, f"two updates {min(gaps or [0]):.3f} s apart")


def short_press(segdraw, display_name):
    body = "10000\n" + "10 20 300 400\n" * 9999 + "100 10 100 90\n"
    updates, click, took = press(segdraw, display_name, body)
    early = [when - click for when, *_ in updates if when - click < 0.4]
    check(not early, f"updates came {early} s after the click")
    if took < 0.4:
        check(updates == [], f"a press of {took:.3f} s sent {len(updates)} updates")
    else:  # a sanitizer on a busy machine
        print(f"the press of 10^4 segments took {took:.3f} s here, too long to show that a short one sends nothing")


class SessionBus:
    """A session bus of the test's own, which it may stop: use in a with block."""

    def __init__(self):
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()

    def __enter__(self):
        return self

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
        self.process.wait(10)

    def __exit__(self, *_):
        self.stop()
        return False


def bus_stops(segdraw, display_name, *_):
    """The session bus stops while a long press shows its progress on it: the press ends as ever,
    in the division error, and so does a press after it, with no bus; "ukonci" ends the program
    with 0, and nothing else is said (no ThreadSanitizer report among it)."""
    body = program.lasting(live_press_test.DRAWING, 2.0)
    with SessionBus() as bus, Program(segdraw, display_name, body,
                                      program.slow_storage({"DBUS_SESSION_BUS_ADDRESS": bus.address})) as segdraw_window:
        segdraw_window.window.click(*LOAD_AND_DRAW)
        time.sleep(0.8)  # the progress shows from half a second on
        bus.stop()
        for press in range(2):
            if press:
                segdraw_window.window.click(*LOAD_AND_DRAW)
            segdraw_window.wait_for_exit_or_errors(press + 1, timeout=300)
            check(segdraw_window.error_lines() == [program.DIVISION_BY_ZERO] * (press + 1),
                  f"press {press}: standard error: {segdraw_window.error_lines()}")
        segdraw_window.window.click(*QUIT)
        check(segdraw_window.exit_code() == 0, "exit code after ukonci")
        check(segdraw_window.error_lines() == [program.DIVISION_BY_ZERO] * 2,
              f"standard error: {segdraw_window.error_lines()}")


def both(segdraw, display_name, *_):
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        raise program.Skipped("needs a session bus of its own: run under dbus-run-session")
    short_press(segdraw, display_name)
    long_press(segdraw, display_name)


if __name__ == "__main__":
    if sys.argv[4:5] == ["slow"]:
        program.READ_RATE //= 4
    program.run({"progress": both, "bus-stops": bus_stops})
