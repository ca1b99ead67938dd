"""segdraw-render beside the window: one press of a file in the real window, at a scale, and
segdraw-render of the same file at that scale with no display at all, give the same pixels, the
drawing area's background and every red pixel alike.

    render_test.py SEGDRAW DISPLAY-FILE SCENARIO SEGDRAW-RENDER [SCALE]

    matches-window  the window's drawing area against the render's picture
"""

import os
import random
import subprocess
import tempfile
import time
from fractions import Fraction

import png
import program
from isolation import isolated_environment, runtime_folder
from layout import LOAD_AND_DRAW
from program import DIVISION_BY_ZERO, Program, check


def body():
    """Lines of every kind (along the axes, both diagonals, shallow and steep, far out past the
    edges), a vertical one last, so that the press ends in the division error."""
    generator = random.Random(11)
    lines = [(20, 20, 300, 20), (20, 50, 20, 390), (60, 60, 200, 200), (60, 380, 200, 240),
             (640, 330, 260, 390), (330, 60, 370, 280), (430, -60, 1_000_430, 679_940)]
    for _ in range(3000):
        spread = generator.choice((700, 700, 700, 100_000, 2**31 - 1))
        lines.append(tuple(generator.randint(-spread, spread) for _ in range(4)))
    lines.append((600, 30, 600, 400))
    return f"{len(lines)}\n" + "".join(" ".join(map(str, line)) + "\n" for line in lines)


def window_area(segdraw, display_name, text, scale):
    """The drawing area's device pixels after one press, as rows of r g b bytes."""
    environment = {"QT_SCALE_FACTOR": str(float(scale))} if scale != 1 else {}
    with Program(segdraw, display_name, text, environment, scale=scale) as segdraw_window:
        segdraw_window.click(*LOAD_AND_DRAW)
        segdraw_window.wait_for_exit_or_errors(1, timeout=120)
        check(segdraw_window.error_lines() == [DIVISION_BY_ZERO], f"standard error: {segdraw_window.error_lines()}")
        left, top, width, height = program.area_rect(scale)
        previous = None
        for _ in range(50):  # until the picture holds still
            data = bytes(segdraw_window.window.raw_pixels(left, top, width, height))
            if data == previous:
                break
            previous = data
            time.sleep(0.1)
        # Blue, green, red, unused to red, green, blue.
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
        return width, height, [bytes(rgb[y * width * 3:(y + 1) * width * 3]) for y in range(height)]


def rendered(render, text, scale):
    """segdraw-render's picture of the file, with no display, bus or runtime folder."""
    with tempfile.TemporaryDirectory(prefix="segdraw-render-") as folder, runtime_folder() as runtime:
        with open(os.path.join(folder, "body.txt"), "w") as file:
            file.write(text)
        environment = isolated_environment(runtime)
        environment.pop("XDG_RUNTIME_DIR")
        finished = subprocess.run([render, "--scale", str(float(scale))], cwd=folder, env=environment,
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        check(finished.returncode == 1 and finished.stderr == "segdraw-render: unhandled error: division by zero\n",
              f"segdraw-render: exit code {finished.returncode}, standard error {finished.stderr!r}")
        return png.load_png(os.path.join(folder, "body.png"))


def matches_window(segdraw, display_name, render, scale="1"):
    scale = Fraction(scale)
    text = body()
    shown = window_area(segdraw, display_name, text, scale)
    drawn = rendered(render, text, scale)
    check(shown[:2] == drawn[:2], f"the window's area is {shown[:2]}, the picture {drawn[:2]}")
    width, height = shown[:2]
    differing = [(x, y) for y in range(height) if shown[2][y] != drawn[2][y]
                 for x in range(width) if shown[2][y][3 * x:3 * x + 3] != drawn[2][y][3 * x:3 * x + 3]]
    red = sum(row[0::3].count(255) for row in drawn[2])
    print(f"scale {scale}: {width} x {height} device pixels, {red} red, {len(differing)} differing")
    check(not differing, f"{len(differing)} pixels differ, the first at {differing[:5]}")


if __name__ == "__main__":
    program.run({"matches-window": matches_window})
