"""segdraw-render under a limit on its address space (RLIMIT_AS, as `ulimit -v` sets): wherever a
render works under a limit, it works under every higher one and writes the picture it writes
without a limit, since what it takes ahead is decided before any of it is taken.

    limits_test.py SEGDRAW-RENDER SCALE
"""

import os
import resource
import subprocess
import sys
import tempfile

from isolation import isolated_environment, runtime_folder

LOWEST, HIGHEST, STEP = 16, 200, 2  # MiB


def body():
    """In-area segments, enough for the reader to read large blocks on every core."""
    lines = 300_000
    return f"{lines}\n" + "".join(f"{i * 7 % 656} {i * 13 % 416} {i * 11 % 656} {i * 5 % 416}\n" for i in range(lines))


def render(binary, folder, environment, scale, mebibytes):
    """The exit code and the picture's bytes (None where there is none) under a limit of so many
    MiB, or none."""
    output = os.path.join(folder, "out.png")
    if os.path.exists(output):
        os.remove(output)

    def limit():
        if mebibytes:
            resource.setrlimit(resource.RLIMIT_AS, (mebibytes << 20, mebibytes << 20))
    finished = subprocess.run([binary, "--scale", scale, "-o", output, "body.txt"], cwd=folder, env=environment,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120, preexec_fn=limit)
    picture = None
    if os.path.exists(output):
        with open(output, "rb") as file:
            picture = file.read()
    return finished.returncode, picture


def main(binary, scale):
    with tempfile.TemporaryDirectory(prefix="segdraw-render-limits-") as folder:
        runtime = runtime_folder()
        environment = isolated_environment(runtime.name)
        with open(os.path.join(folder, "body.txt"), "w") as file:
            file.write(body())
        code, expected = render(binary, folder, environment, scale, None)
        if code != 0 or expected is None:
            print(f"FAILED: without a limit: exit code {code}")
            return 1
        works, amiss = None, []
        for mebibytes in range(LOWEST, HIGHEST + 1, STEP):
            code, picture = render(binary, folder, environment, scale, mebibytes)
            worked = code == 0 and picture == expected
            if worked and works is None:
                works = mebibytes
            elif not worked and works is not None:
                amiss.append(f"{mebibytes} MiB (exit code {code}{', another picture' if picture else ''})")
        runtime.cleanup()
        print(f"at scale {scale} it works from {works} MiB")
        if works is None or amiss:
            print(f"FAILED: works from {works} MiB up to {HIGHEST}, but not at {', '.join(amiss) or HIGHEST}")
            return 1
        return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
