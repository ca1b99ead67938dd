"""The built program where there is no display to open: with DISPLAY and WAYLAND_DISPLAY unset,
and with DISPLAY naming a server that is not there, it must say so in one line on standard
error and exit with code 1, neither aborting nor leaving a core file.

    no_display_test.py SEGDRAW
"""

import os
import subprocess
import sys
import tempfile

from isolation import isolated_environment, runtime_folder


def main():
    segdraw = sys.argv[1]
    for name, extra in (("no display set", {}), ("a display that is not there", {"DISPLAY": ":59999"})):
        with tempfile.TemporaryDirectory(prefix="segdraw-e2e-") as folder, runtime_folder() as runtime:
            finished = subprocess.run([segdraw], cwd=folder, env=isolated_environment(runtime, **extra),
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
            lines = finished.stderr.splitlines()
            if finished.returncode != 1:
                raise AssertionError(f"{name}: exit code {finished.returncode}, standard error {lines}")
            if len(lines) != 1 or not lines[0].startswith("segdraw: ") or "display" not in lines[0]:
                raise AssertionError(f"{name}: standard error {lines}")
            if os.listdir(folder):
                raise AssertionError(f"{name}: left {os.listdir(folder)} in its folder")
            print(f"{name}: {lines[0]}")
    print("passed: no display")


if __name__ == "__main__":
    try:
        main()
    except (AssertionError, subprocess.TimeoutExpired) as failure:
        print("FAILED:", failure)
        sys.exit(1)
