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
import stat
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

    def run(self, *arguments, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, environment=None, limits=None,
            address_space=None, text=True, timeout=120):
        """limits: a file size limit in bytes, with SIGXFSZ as a shell leaves it; address_space: a
        limit on it, in bytes."""
        def set_limits():
            if limits:
                resource.setrlimit(resource.RLIMIT_FSIZE, (limits, limits))
            if address_space:
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
        return subprocess.run([self.render, *arguments], cwd=self.path, env=dict(self.environment, **(environment or {})),
                              stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, text=text, timeout=timeout,
                              preexec_fn=set_limits)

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


def whole_png_file(path):
    """The width and height of a PNG file that is whole, from its signature to its last chunk;
    None for anything else."""
    try:
        with open(path, "rb") as file:
            data = file.read()
    except FileNotFoundError:
        return None
    if not data.startswith(png.SIGNATURE) or not data.endswith(b"IEND\xaeB`\x82") or len(data) < 24:
        return None
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def temporaries(folder):
    return [name for name in os.listdir(folder) if name.startswith(".")]


def sanitized(render):
    libraries = subprocess.run(["ldd", render], capture_output=True, text=True, check=True).stdout
    return "libasan" in libraries or "libtsan" in libraries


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
        check("-h, --help" in helped.stdout, "the help does not list -h, which it takes")
        for option in ("--help", "--version"):
            # Into a pipe whose reader has gone: the text is lost, and said to be.
            reader, writer = os.pipe()
            os.close(reader)
            lost = folder.run(option, stdout=writer)
            os.close(writer)
            one_line(lost, CANNOT_WRITE, "segdraw-render: cannot write standard output: Broken pipe", f"{option} lost")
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
        for arguments, limits, reason, context in (
                (["-o", "missing/x.png"], None, "No such file or directory", "a folder that is not there"),
                (["-o", "taken.png"], None, "Is a directory", "a folder in its place"),
                # Past a file size limit, with SIGXFSZ as a shell leaves it.
                (["-o", "kept.png"], 64, "File too large", "no room for it")):
            line = one_line(folder.run(*arguments, limits=limits), CANNOT_WRITE, "segdraw-render: cannot write ", context)
            print(f"{context}: {line}")
            check(line.endswith(": " + reason), f"{context}: {line}")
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


def read_while_running(reader, process, timeout=60):
    """All that comes through a non-blocking reader until the process has ended."""
    data, deadline = b"", time.monotonic() + timeout
    while True:
        ended = process.poll() is not None
        select.select([reader], [], [], 0.05)
        try:
            chunk = os.read(reader, 65536)
        except BlockingIOError:
            chunk = b""
        data += chunk
        if chunk:
            continue
        if ended:
            return data
        if time.monotonic() > deadline:
            process.kill()
            raise CheckFailed("it did not end")
        time.sleep(0.01)  # no writer yet: the read says so at once


def in_place(render, _slow):
    """Standard output (-o -), a named pipe and a link to standard output are written in place:
    the picture comes through each, and each is still what it was. Standard output that is a
    terminal is refused before anything is drawn."""
    with Folder(render) as folder:
        folder.write("body.txt", PLAIN)
        check(folder.run().returncode == 0, "the picture as a file")
        with open(os.path.join(folder.path, "body.png"), "rb") as file:
            expected = file.read()
        piped = folder.run("-o", "-", text=False)
        check(piped.returncode == 0 and not piped.stderr, f"-o -: {piped.returncode}, {piped.stderr}")
        check(piped.stdout == expected, f"-o - gave {len(piped.stdout)} bytes, not the picture")
        os.symlink("/proc/self/fd/1", os.path.join(folder.path, "stdout"))
        linked = folder.run("-o", "stdout", text=False)
        check(linked.returncode == 0 and linked.stdout == expected, f"a link to standard output: {linked.returncode}")
        check(os.path.islink(os.path.join(folder.path, "stdout")), "the link was replaced")
        fifo = os.path.join(folder.path, "pipe.png")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        process = subprocess.Popen([render, "-o", "pipe.png"], cwd=folder.path, env=folder.environment,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            through = read_while_running(reader, process)
        finally:
            os.close(reader)
        check(process.returncode == 0 and through == expected,
              f"a named pipe: exit code {process.returncode}, {len(through)} bytes through it")
        check(stat.S_ISFIFO(os.lstat(fifo).st_mode), "the named pipe was replaced")
        main, terminal = pty.openpty()
        try:
            refused = folder.run("-o", "-", stdout=terminal)
        finally:
            os.close(terminal)
            os.close(main)
        one_line(refused, USAGE, "segdraw-render: ", "-o - to a terminal")
        check(folder.files() == ["body.png", "body.txt", "pipe.png", "stdout"], f"left {folder.files()}")
        print("passed: in place")


def devices(render, slow):
    """Device nodes given as the output are written into, never replaced: a null device takes the
    picture, a full one is a write error; --help and --version into a full one say so. The nodes
    are made in a folder of a private mount namespace, never the system's own."""
    if os.geteuid() != 0:
        print("skipped: devices: making device nodes, and a mount namespace to make them in, needs root")
        return
    probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
    if probe.returncode != 0:  # root in a container that keeps mounts to itself
        print(f"skipped: devices: no mount namespace of the test's own to make device nodes in: {probe.stderr.strip()}")
        return
    inside = subprocess.run(["unshare", "--mount", "--propagation", "private", sys.executable, __file__,
                             render, slow, "devices-inside"], capture_output=True, text=True, timeout=120)
    print(inside.stdout + inside.stderr, end="")
    check(inside.returncode == 0, f"in the mount namespace: exit code {inside.returncode}")


def devices_inside(render, _slow):
    with Folder(render) as folder:
        folder.write("body.txt", PLAIN)
        nodes = os.path.join(folder.path, "dev")
        os.mkdir(nodes)
        subprocess.run(["mount", "-t", "tmpfs", "segdraw-test-devices", nodes], check=True)
        try:
            for name, minor in (("null", 3), ("full", 7)):
                os.mknod(os.path.join(nodes, name), 0o666 | stat.S_IFCHR, os.makedev(1, minor))
            written = folder.run("-o", "dev/null")
            check(written.returncode == WRITTEN and not written.stderr, f"dev/null: {written}")
            one_line(folder.run("-o", "dev/full"), CANNOT_WRITE,
                     "segdraw-render: cannot write dev/full: No space left on device", "dev/full")
            with open(os.path.join(nodes, "full"), "wb") as full:
                for arguments in (["-o", "-"], ["--help"], ["--version"]):
                    one_line(folder.run(*arguments, stdout=full), CANNOT_WRITE,
                             "segdraw-render: cannot write standard output: No space left on device",
                             f"{' '.join(arguments)} into a full device")
            for name, minor in (("null", 3), ("full", 7)):
                found = os.lstat(os.path.join(nodes, name))
                check(stat.S_ISCHR(found.st_mode) and found.st_rdev == os.makedev(1, minor), f"dev/{name} was replaced")
            check(sorted(os.listdir(nodes)) == ["full", "null"], f"left {os.listdir(nodes)}")
        finally:
            subprocess.run(["umount", nodes], check=True)
        print("passed: devices")


def ignored_signals(render, _slow):
    """Signals its caller ignored (nohup's SIGHUP, a script's background job's SIGINT) stay ignored
    in every phase, writing the picture's too: a stream of them through a render ends nothing."""
    with Folder(render) as folder:
        folder.write("body.txt", PLAIN)
        def ignoring():
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
            signal.signal(signal.SIGINT, signal.SIG_IGN)
        for attempt in range(3):
            process = subprocess.Popen([render, "--scale", "4", "-o", "kept.png"], cwd=folder.path,
                                       env=folder.environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, preexec_fn=ignoring)
            sent = 0
            while process.poll() is None:
                try:
                    process.send_signal(signal.SIGHUP if sent % 2 else signal.SIGINT)
                except ProcessLookupError:
                    break
                sent += 1
                time.sleep(0.0002)
            process.wait(60)
            check(process.returncode == WRITTEN, f"with {sent} signals it ignores: exit code {process.returncode}")
            check(whole_png_file(os.path.join(folder.path, "kept.png")) == (2624, 1664), "no whole picture")
            check(not temporaries(folder.path), f"left {folder.files()}")
        print(f"passed: ignored signals")


def permissions(render, _slow):
    """A picture rendered over one already there keeps its permission bits, and its owner and group
    where the process may set them; through a link, the file the link leads to is replaced and the
    link stays; a link that leads nowhere is an error."""
    with Folder(render) as folder:
        folder.write("body.txt", PLAIN)
        path = os.path.join(folder.path, "kept.png")
        for mode in (0o600, 0o664, 0o400):
            folder.write("kept.png", "an older picture")
            os.chmod(path, mode)
            check(folder.run("-o", "kept.png").returncode == WRITTEN, f"over a file of mode {mode:o}")
            found = os.stat(path)
            check(stat.S_IMODE(found.st_mode) == mode, f"mode {mode:o} became {stat.S_IMODE(found.st_mode):o}")
            os.remove(path)
        if os.geteuid() == 0:
            folder.write("kept.png", "an older picture")
            os.chown(path, 4321, 4322)
            check(folder.run("-o", "kept.png").returncode == WRITTEN, "over another user's file")
            found = os.stat(path)
            check((found.st_uid, found.st_gid) == (4321, 4322), f"owner and group became {found.st_uid}:{found.st_gid}")
        else:
            print("owner and group not checked: only root may give a file to another owner")
        os.symlink("kept.png", os.path.join(folder.path, "link.png"))
        check(folder.run("-o", "link.png").returncode == WRITTEN, "through a link")
        check(os.path.islink(os.path.join(folder.path, "link.png")) and whole_png_file(path) == (656, 416),
              "the link was replaced, or its file was not")
        os.symlink("nowhere.png", os.path.join(folder.path, "dangling.png"))
        one_line(folder.run("-o", "dangling.png"), CANNOT_WRITE, "segdraw-render: cannot write dangling.png: ",
                 "a link that leads nowhere")
        check(folder.files() == ["body.txt", "dangling.png", "kept.png", "link.png"], f"left {folder.files()}")
        print("passed: permissions")


def long_names(render, _slow):
    """Names as long as the file system takes, given and made from the input's: the temporary file
    beside each fits too."""
    with Folder(render) as folder:
        folder.write("body.txt", PLAIN)
        longest = os.pathconf(folder.path, "PC_NAME_MAX")
        for length in (longest - 7, longest):
            name = "x" * (length - 4) + ".png"
            finished = folder.run("-o", name)
            check(finished.returncode == WRITTEN, f"a name of {length} bytes: {finished.stderr}")
            check(whole_png_file(os.path.join(folder.path, name)) == (656, 416), f"no picture named in {length} bytes")
        stem = "y" * (longest - 4)
        folder.write(stem + ".txt", PLAIN)
        finished = folder.run(stem + ".txt")
        check(finished.returncode == WRITTEN and os.path.exists(os.path.join(folder.path, stem + ".png")),
              f"the default output of an input named in {longest} bytes: {finished.stderr}")
        check(not temporaries(folder.path), f"left {folder.files()}")
        print("passed: long names")


def out_of_memory(render, _slow):
    """Under limits on its address space from where nothing fits up to where it draws: a whole
    picture wherever the exit code is 0 or 1, and where it is 4 none, nothing of one, and one line
    that says it is out of memory."""
    if sanitized(render):
        print("skipped: out of memory: a sanitizer's shadow memory is more address space than any limit tried")
        return
    with Folder(render) as folder:
        folder.write("body.txt", PLAIN)
        path = os.path.join(folder.path, "out.png")
        codes, drawn, mib = set(), 0, 8
        while drawn < 4 and mib <= 1024:
            finished = folder.run("--scale", "4", "-o", "out.png", address_space=mib << 20)
            lines, code = finished.stderr.splitlines(), finished.returncode
            context = f"at {mib} MiB: exit code {code}, standard error {lines}"
            check(code in (WRITTEN, ENDED_IN_AN_ERROR, CANNOT_WRITE), context)
            if code == CANNOT_WRITE:
                check(not os.path.exists(path), f"{context}, and a picture")
                check(len(lines) == 1 and "out of memory" in lines[0], context)
            else:
                check(whole_png_file(path) == (2624, 1664), f"{context}, and no whole picture")
                check(len(lines) == (code == ENDED_IN_AN_ERROR), context)
                os.remove(path)
            check(not temporaries(folder.path), f"{context}: left {folder.files()}")
            codes.add(code)
            drawn += code == WRITTEN
            mib += 2
        print(f"exit codes seen from 8 to {mib - 2} MiB: {sorted(codes)}")
        check(CANNOT_WRITE in codes and WRITTEN in codes, "no limit ran it out of memory, or none let it draw")
        print("passed: out of memory")


SCENARIOS = {
    "usage": usage, "cannot-open": cannot_open, "cannot-write": cannot_write, "division-error": division_error,
    "outputs": outputs, "progress": progress, "interrupted": interrupted,
    "closed-descriptors": closed_descriptors, "no-desktop": no_desktop, "in-place": in_place, "devices": devices,
    "devices-inside": devices_inside, "ignored-signals": ignored_signals, "permissions": permissions,
    "long-names": long_names, "out-of-memory": out_of_memory,
}

def run_scenario(scenarios):
    """The main of a scenario file: RENDER SHIM SCENARIO, the scenario run and its failure said."""
    render, shim, scenario = sys.argv[1:4]
    try:
        scenarios[scenario](render, shim)
    except (CheckFailed, subprocess.TimeoutExpired) as failure:
        print("FAILED:", failure)
        sys.exit(1)


if __name__ == "__main__":
    run_scenario(SCENARIOS)
