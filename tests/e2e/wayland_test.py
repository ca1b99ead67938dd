"""The built program on Wayland: segdraw under a headless Weston, whose scene graph must show
its window as a top-level 'Form1' of the application org.segdraw.Segdraw, with an opaque client
area of 784 x 438; and segdraw must write nothing on standard error.

    wayland_test.py SEGDRAW
"""

import os
import re
import subprocess
import sys
import tempfile
import time

from isolation import isolated_environment, runtime_folder

TOPLEVEL = "top-level window 'Form1' of org.segdraw.Segdraw"


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise TimeoutError(what)


def scene_graph(environment):
    finished = subprocess.run(["weston-debug", "scene-graph"], env=environment, capture_output=True,
                              text=True, timeout=5)
    return finished.stdout


def main():
    segdraw = sys.argv[1]
    with runtime_folder("segdraw-wayland-") as runtime, tempfile.TemporaryDirectory(prefix="segdraw-e2e-") as folder:
        environment = isolated_environment(runtime, WAYLAND_DISPLAY="wayland-segdraw-test")
        weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--debug", "--idle-time=0",
                                   "--socket=wayland-segdraw-test"], env=environment,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        program = None
        try:
            wait_for(lambda: os.path.exists(os.path.join(runtime, "wayland-segdraw-test")), 20,
                     "Weston did not start")
            with open(os.path.join(folder, "body.txt"), "w") as file:
                file.write("0")
            program = subprocess.Popen([segdraw], cwd=folder, env=dict(environment, QT_QPA_PLATFORM="wayland"),
                                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.PIPE, text=True)
            graph = wait_for(lambda: (lambda g: g if TOPLEVEL in g else None)(scene_graph(environment)), 20,
                             f"no {TOPLEVEL} in Weston's scene graph")
            view = graph[graph.index(TOPLEVEL):].split("View ", 1)[0]
            opaque = re.search(r"\[opaque: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)\]", view)
            if not opaque:
                raise AssertionError(f"the window has no opaque area:\n{view}")
            left, top, right, bottom = map(int, opaque.groups())
            if (right - left, bottom - top) != (784, 438):
                raise AssertionError(f"the opaque client area is {right - left} x {bottom - top}:\n{view}")
            if program.poll() is not None:
                raise AssertionError(f"segdraw ended with {program.returncode}")
        finally:
            if program:
                program.terminate()
                errors = program.communicate(timeout=10)[1]
            weston.terminate()
            weston.wait(10)
        if errors.strip():
            raise AssertionError(f"standard error: {errors!r}")
    print("passed: a top-level 'Form1' of org.segdraw.Segdraw, 784 x 438 opaque, stderr clean")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, TimeoutError) as failure:
        print("FAILED:", failure)
        sys.exit(1)
