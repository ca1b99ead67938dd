"""segdraw-render's input as a careful command reads it: standard input as the descriptor it is
given, a named pipe waited for until its writer comes, and a read that fails said in one line,
with exit code 1 and the picture as drawn until then.

    input_test.py SEGDRAW-RENDER SLOW-READS-LIBRARY SCENARIO
"""

import os
import socket
import subprocess
import time

from render_test import ENDED_IN_AN_ERROR, PLAIN, WRITTEN, Folder, check, one_line, red_rows, run_scenario

# A line along y = 100, then one along the diagonal, apart from where they cross.
FIRST_LINE = {(x, 100) for x in range(10, 401)}
DIAGONAL = {(i, i) for i in range(20, 301) if i != 100}


def red_of(folder, name):
    _, red, _ = red_rows(os.path.join(folder.path, name))
    return red


def standard_input(render, _shim):
    """'-' reads descriptor 0 as it stands: a socket, a file from where the caller left it, and a
    file the caller opened that the command itself could not open."""
    with Folder(render) as folder:
        folder.write("body.txt", PLAIN)
        folder.write("after.txt", "junk that the caller has read past\n" + PLAIN)
        check(folder.run("-o", "by-name.png").returncode == WRITTEN, "by name")
        expected = red_of(folder, "by-name.png")

        ours, theirs = socket.socketpair()
        ours.sendall(PLAIN.encode())
        ours.shutdown(socket.SHUT_WR)
        cases = [("a socket", theirs, None)]

        at_offset = os.open(os.path.join(folder.path, "after.txt"), os.O_RDONLY)
        os.lseek(at_offset, len("junk that the caller has read past\n"), os.SEEK_SET)
        cases.append(("a file from its offset", at_offset, None))

        private = os.path.join(folder.path, "private.txt")
        folder.write("private.txt", PLAIN)
        opened = os.open(private, os.O_RDONLY)
        os.chmod(private, 0)
        as_nobody = None
        if os.geteuid() == 0:  # root opens any file: the command runs as another user instead
            os.chmod(folder.path, 0o777)

            def as_nobody():
                os.setgid(65534)
                os.setuid(65534)
        cases.append(("a file the command may not open", opened, as_nobody))

        failures = []
        for context, descriptor, drop in cases:
            try:
                finished = subprocess.run([render, "-", "-o", "piped.png"], cwd=folder.path, env=folder.environment,
                                          stdin=descriptor, capture_output=True, text=True, timeout=60,
                                          preexec_fn=drop)
            except PermissionError:
                print(f"skipped: {context}: the build cannot be run as another user here")
                continue
            if finished.returncode != WRITTEN or finished.stderr:
                failures.append(f"{context}: exit code {finished.returncode}, {finished.stderr!r}")
            elif red_of(folder, "piped.png") != expected:
                failures.append(f"{context}: another picture")
            else:
                print(f"passed: {context}")
        ours.close()
        theirs.close()
        os.close(at_offset)
        os.close(opened)
        check(not failures, "; ".join(failures))
        print("passed: standard input")


def fifo_writer_later(render, _shim):
    """A named pipe whose writer comes after the command has started is waited for, as cat waits:
    the writer's lines are drawn; one that comes and goes without writing ends the data."""
    with Folder(render) as folder:
        pipe = os.path.join(folder.path, "body.txt")
        os.mkfifo(pipe)
        for context, data, expected in (("a writer that writes", PLAIN, None), ("a writer that writes nothing", "", set())):
            process = subprocess.Popen([render, "-o", "fifo.png"], cwd=folder.path, env=folder.environment,
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            time.sleep(0.5)
            check(process.poll() is None, f"{context}: it did not wait for the pipe's writer")
            with open(pipe, "w") as writer:
                writer.write(data)
            _, errors = process.communicate(timeout=60)
            check(process.returncode == WRITTEN and not errors, f"{context}: exit code {process.returncode}, {errors!r}")
            red = red_of(folder, "fifo.png")
            check(red == expected if expected is not None else FIRST_LINE | DIAGONAL <= red, f"{context}: {len(red)} red pixels")
            print(f"passed: {context}")


def shim_environment(shim, fails_from):
    asan = os.environ.get("ASAN_OPTIONS", "")
    return {"LD_PRELOAD": shim, "SEGDRAW_FAILING_READS": str(fails_from),
            "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"}


def read_error(render, shim):
    """A read that fails (EIO) ends the data where it happened: one line says so, the picture as
    drawn until then is written, and the exit code is 1; from a file by name or on standard input."""
    first = "2\n10 100 400 100\n"
    with Folder(render) as folder:
        folder.write("body.txt", first + "20 20 300 300\n")
        environment = shim_environment(shim, len(first))
        with open(os.path.join(folder.path, "body.txt")) as body:
            for context, arguments, stdin, name in (("by name", [], subprocess.DEVNULL, "body.txt"),
                                                    ("on standard input", ["-"], body, "standard input")):
                finished = folder.run(*arguments, "-o", "failed.png", stdin=stdin, environment=environment)
                line = one_line(finished, ENDED_IN_AN_ERROR, "segdraw-render: ", context)
                check(line == f"segdraw-render: cannot read {name}: Input/output error", f"{context}: {line}")
                red = red_of(folder, "failed.png")
                check(FIRST_LINE <= red and not red & DIAGONAL, f"{context}: not the part before the error")
                print(f"passed: {context}")
        print("passed: read error")


SCENARIOS = {"standard-input": standard_input, "fifo-writer-later": fifo_writer_later, "read-error": read_error}

if __name__ == "__main__":
    run_scenario(SCENARIOS)
