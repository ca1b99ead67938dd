"""segdraw-render from outside, as a script would run it, where no desktop is: no display, no
session bus, a runtime folder of its own. Its errors, each one line on standard error with the
exit code its manual page gives; a picture written whole or not at all; the progress shown on a
terminal and nowhere else.

    render_test.py SEGDRAW-RENDER SLOW-READS-LIBRARY SCENARIO
"""

import os
import pty
import resource
import select
import signal
import subprocess
import sys
import tempfile
import time

from isolation import isolated_environment, runtime_folder
import png

RED = (255, 0, 0)
WRITTEN, ENDED_IN_AN_ERROR, USAGE, CANNOT_OPEN, CANNOT_WRITE = 0, 1, 2, 3, 4
# A horizontal line in the area, then one through it that is vertical: the second pass divides.
DIVIDING = "2\n10 100 400 100\n200 20 200 300\n"
PLAIN = "2\n10 100 400 100\n20 20 300 300\n"


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


class Folder:
    """A folder of the test's own, the command's working directory, with nothing of a desktop."""

    def __init__(self, render):
        self.render = render
        self.scratch = tempfile.TemporaryDirectory(prefix="segdraw-render-")
        self.path = self.scratch.name
        self.runtime = runtime_folder()
        self.environment = isolated_environment(self.runtime.name)
        self.environment.pop("XDG_RUNTIME_DIR")  # as for a script run by a service

    def write(self, name, text):
        with open(os.path.join(self.path, name), "w") as file:
            file.write(text)

    def run(self, *arguments, stdin=subprocess.DEVNULL, environment=None, limits=None, timeout=120):
        def set_limits():
            if limits:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (limits, limits))
        return subprocess.run([self.render, *arguments], cwd=self.path, env=dict(self.environment, **(environment or {})),
                              stdin=stdin, capture_output=True, text=True, timeout=timeout, preexec_fn=set_limits)

    def files(self):
        return sorted(os.listdir(self.path))

    def close(self):
        self.scratch.cleanup()
        self.runtime.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def one_line(finished, code, starts, context):
    lines = finished.stderr.splitlines()
    check(finished.returncode == code, f"{context}: exit code {finished.returncode}, not {code}; standard error {lines}")
    check(len(lines) == 1 and lines[0].startswith(starts), f"{context}: standard error {lines}")
    return lines[0]


def red_rows(path):
    """The picture's red pixels, and every other pixel's colours."""
    width, height, rows = png.load_png(path)
    red, others = set(), set()
    for y, row in enumerate(rows):
        for x in range(width):
            pixel = tuple(row[3 * x:3 * x + 3])
            if pixel == RED:
                red.add((x, y))
            else:
                others.add(pixel)
    return (width, height), red, others


def usage(render, _slow):
    with Folder(render) as folder:
        folder.write("body.txt", PLAIN)
        for arguments, says in ((["--scale", "0.5"], "--scale"), (["--scale=5"], "--scale"), (["--scale", "x"], "--scale"),
                                (["--scale"], "--scale"), (["--bogus"], "unknown option --bogus"), (["-o"], "-o"),
                                (["a.txt", "b.txt"], "one input")):
            line = one_line(folder.run(*arguments), USAGE, "segdraw-render: ", " ".join(arguments))
            check(says in line, f"{arguments}: {line}")
            check(folder.files() == ["body.txt"], f"{arguments}: left {folder.files()}")
        helped = folder.run("--help")
        check(helped.returncode == 0 and helped.stdout.startswith("usage: segdraw-render"), f"--help: {helped}")
        version = folder.run("--version")
        check(version.returncode == 0 and version.stdout.startswith("segdraw-render "), f"--version: {version}")
        print("passed: usage")


def cannot_open(render, _slow):
    with Folder(render) as folder:
        os.mkdir(os.path.join(folder.path, "folder.txt"))
        cases = [(["missing.txt"], "missing.txt"), (["folder.txt"], "folder.txt")]
        for arguments, name in cases:
            line = one_line(folder.run(*arguments), CANNOT_OPEN, f"segdraw-render: cannot open {name}: ", name)
            print(line)
            check(folder.files() == ["folder.txt"], f"{name}: left {folder.files()}")
        print("passed: cannot open")


def cannot_write(render, _slow):
    with Folder(render) as folder:
        folder.write("body.txt", PLAIN)
        os.mkdir(os.path.join(folder.path, "taken.png"))
        folder.write("kept.png", "an existing picture")
        for arguments, limits, context in ((["-o", "missing/x.png"], None, "a folder that is not there"),
                                           (["-o", "taken.png"], None, "a folder in its place"),
                                           (["-o", "kept.png"], 64, "no room for it")):
            line = one_line(folder.run(*arguments, limits=limits), CANNOT_WRITE, "segdraw-render: cannot write ", context)
            print(f"{context}: {line}")
            check(folder.files() == ["body.txt", "kept.png", "taken.png"], f"{context}: left {folder.files()}")
            check(os.listdir(os.path.join(folder.path, "taken.png")) == [], f"{context}: wrote into the folder")
            with open(os.path.join(folder.path, "kept.png")) as kept:
                check(kept.read() == "an existing picture", f"{context}: the existing picture changed")
        print("passed: cannot write")


def division_error(render, _slow):
    """The second pass divides by zero: the window's line, and the picture as drawn is written."""
    with Folder(render) as folder:
        folder.write("body.txt", DIVIDING)
        line = one_line(folder.run(), ENDED_IN_AN_ERROR, "segdraw-render: ", "division by zero")
        check(line == "segdraw-render: unhandled error: division by zero", line)
        size, red, others = red_rows(os.path.join(folder.path, "body.png"))
        check(size == (656, 416), f"a picture of {size}")
        check({(x, 100) for x in range(10, 401)} <= red, "the horizontal line is not drawn")
        check({(200, y) for y in range(20, 301)} <= red, "the vertical line is not drawn")
        check(others == {(0, 0, 0)}, f"the background is {others}")
        print("passed: division error")


def outputs(render, _slow):
    """Where the picture goes: beside the working directory by its input's name, or where -o
    says; standard input gives the picture its file gives; an existing picture is replaced."""
    with Folder(render) as folder:
        os.mkdir(os.path.join(folder.path, "data"))
        folder.write("data/lines.txt", PLAIN)
        folder.write("body.txt", PLAIN)
        check(folder.run("data/lines.txt").returncode == 0, "a file in a folder")
        check(folder.run().returncode == 0, "no file named")
        check(folder.files() == ["body.png", "body.txt", "data", "lines.png"], f"wrote {folder.files()}")
        with open(os.path.join(folder.path, "body.txt")) as body:
            piped = folder.run("-", "-o", "piped.png", stdin=body)
        check(piped.returncode == 0, f"standard input: {piped}")
        folder.write("two.png", "an older picture")
        check(folder.run("--scale", "2", "-o", "two.png").returncode == 0, "over an older picture")
        _, from_file, _ = red_rows(os.path.join(folder.path, "body.png"))
        _, from_input, _ = red_rows(os.path.join(folder.path, "piped.png"))
        check(from_file == from_input, "standard input drew another picture")
        size, _, _ = red_rows(os.path.join(folder.path, "two.png"))
        check(size == (1312, 832), f"a picture of {size} at scale 2")
        check(not [name for name in folder.files() if name.startswith(".")], f"left {folder.files()}")
        print("passed: outputs")


def slow_environment(slow):
    """Every read of body.txt past its first block waits, as from slow storage."""
    asan = os.environ.get("ASAN_OPTIONS", "")
    return {"LD_PRELOAD": slow, "SEGDRAW_SLOW_READS": "65536:250",
            "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"}


def big_body():
    lines = 150_000
    return f"{lines}\n" + "".join(f"{i % 600} {i % 400} {600 - i % 600} {400 - i % 400}\n" for i in range(lines))


def progress(render, slow):
    """On a terminal, a render longer than half a second says how far it has read, on one line it
    clears at the end; into a pipe it says nothing."""
    with Folder(render) as folder:
        folder.write("body.txt", big_body())
        environment = dict(folder.environment, **slow_environment(slow))
        main, terminal = pty.openpty()
        process = subprocess.Popen([render, "-o", "tty.png"], cwd=folder.path, env=environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=terminal)
        os.close(terminal)
        shown = b""
        while True:
            ready, _, _ = select.select([main], [], [], 60)
            if not ready:
                break
            try:
                chunk = os.read(main, 4096)
            except OSError:  # the terminal's other end closed with the process
                break
            if not chunk:
                break
            shown += chunk
        os.close(main)
        check(process.wait(60) == 0, f"exit code {process.returncode}")
        print(f"on a terminal: {shown!r}")
        check(b"segdraw-render: reading body.txt: " in shown and b"%" in shown, "no progress shown")
        check(shown.endswith(b"\r\x1b[K"), "the progress line is not cleared at the end")
        piped = folder.run("-o", "pipe.png", environment=slow_environment(slow))
        check(piped.returncode == 0 and piped.stderr == "", f"into a pipe: {piped.returncode}, {piped.stderr!r}")
        print("passed: progress")


def interrupted(render, _slow):
    """Ended by a signal while it reads: no picture, nothing of one, and one already there kept."""
    with Folder(render) as folder:
        folder.write("kept.png", "an existing picture")
        os.mkfifo(os.path.join(folder.path, "body.txt"))
        writer = os.open(os.path.join(folder.path, "body.txt"), os.O_RDWR)  # a writer that stalls
        os.write(writer, b"100000 1 2 3 4\n")
        process = subprocess.Popen([render, "-o", "kept.png"], cwd=folder.path, env=folder.environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        time.sleep(0.5)
        check(process.poll() is None, "it did not wait for the pipe's writer")
        process.send_signal(signal.SIGTERM)
        check(process.wait(30) == -signal.SIGTERM, f"exit code {process.returncode}")
        os.close(writer)
        check(folder.files() == ["body.txt", "kept.png"], f"left {folder.files()}")
        with open(os.path.join(folder.path, "kept.png")) as kept:
            check(kept.read() == "an existing picture", "the existing picture changed")
        print("passed: interrupted")


def closed_descriptors(render, _slow):
    """Started with standard input, output or error closed, its picture takes none of their
    places, and the error line meant for standard error goes nowhere, not into the picture."""
    with Folder(render) as folder:
        folder.write("body.txt", DIVIDING)
        for descriptor in (0, 1, 2):
            finished = subprocess.run([render, "-o", f"closed-{descriptor}.png"], cwd=folder.path,
                                      env=folder.environment, capture_output=descriptor != 2, timeout=60,
                                      preexec_fn=lambda: os.close(descriptor))
            check(finished.returncode == ENDED_IN_AN_ERROR, f"descriptor {descriptor} closed: exit code {finished.returncode}")
            size, red, _ = red_rows(os.path.join(folder.path, f"closed-{descriptor}.png"))
            check(size == (656, 416) and red, f"descriptor {descriptor} closed: a picture of {size}")
        # A standard input that is closed reads as nothing.
        finished = subprocess.run([render, "-", "-o", "nothing.png"], cwd=folder.path, env=folder.environment,
                                  capture_output=True, text=True, timeout=60, preexec_fn=lambda: os.close(0))
        check(finished.returncode == WRITTEN and not finished.stderr, f"closed standard input: {finished}")
        _, red, _ = red_rows(os.path.join(folder.path, "nothing.png"))
        check(not red, "closed standard input drew something")
        print("passed: closed descriptors")


def no_desktop(render, _slow):
    """It needs nothing of a desktop: no Qt, X, Wayland, D-Bus or fonts among its libraries."""
    libraries = subprocess.run(["ldd", render], capture_output=True, text=True, check=True).stdout
    for library in ("libQt", "libX11", "libxcb", "libwayland", "libdbus", "libfontconfig", "libfreetype"):
        check(library not in libraries, f"it links {library}")
    print("passed: no desktop")


SCENARIOS = {
    "usage": usage, "cannot-open": cannot_open, "cannot-write": cannot_write, "division-error": division_error,
    "outputs": outputs, "progress": progress, "interrupted": interrupted,
    "closed-descriptors": closed_descriptors, "no-desktop": no_desktop,
}

if __name__ == "__main__":
    render, slow, scenario = sys.argv[1:4]
    try:
        SCENARIOS[scenario](render, slow)
    except (CheckFailed, subprocess.TimeoutExpired) as failure:
        print("FAILED:", failure)
        sys.exit(1)
