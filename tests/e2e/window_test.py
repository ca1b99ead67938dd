"""The built program in a real X server, as a user meets it: its layout, a press drawing the file,
an error at the end of a press, closing from the frame, its exit code.

    window_test.py SEGDRAW DISPLAY-FILE SCENARIO [SCREENSHOT.png]
"""

import time

import program
from layout import AREA_HEIGHT, AREA_WIDTH, AREA_X, AREA_Y, LOAD_AND_DRAW, QUIT
from program import DIVISION_BY_ZERO, Program, check, line_pixels
import png
import x11


def draws_the_file(segdraw, display_name):
    segments = [(10, 20, 300, 20), (50, 30, 50, 200), (100, 100, 200, 200), (600, -50, 700, 450)]
    body = f"{len(segments)}\n" + "".join(" ".join(map(str, s)) + "\n" for s in segments)
    with Program(segdraw, display_name, body) as segdraw_window:
        window = segdraw_window.window
        check(window.size() == (784, 438), f"client area is {window.size()}")
        # The desktop entry's StartupWMClass, by which a dock matches the window to its launcher.
        check(window.window.get_wm_class() == ("segdraw", "segdraw"), f"WM_CLASS {window.window.get_wm_class()}")
        rows = window.pixels()
        background = rows[AREA_Y][AREA_X]
        check(all(rows[y][x] == background for y in range(AREA_Y, AREA_Y + AREA_HEIGHT)
                  for x in range(AREA_X, AREA_X + AREA_WIDTH)), "the drawing area is not one colour")
        check(rows[AREA_Y - 1][AREA_X] != background and rows[AREA_Y][AREA_X - 1] != background,
              "the drawing area does not start at (16, 8)")
        check(rows[AREA_Y + AREA_HEIGHT][AREA_X] != background, "the drawing area is not 416 high")
        check(rows[AREA_Y][AREA_X + AREA_WIDTH] != background, "the drawing area is not 656 wide")

        # The caption, wider than its button, wraps onto two lines and shows whole.
        inside = [(x, y) for y in range(64 + 3, 64 + 32 - 3) for x in range(696 + 3, 696 + 75 - 3)]
        ink = {(x, y) for x, y in inside if sum(rows[y][x]) < 3 * 128}
        ink_rows = sorted({y for _, y in ink})
        bands = 1 + sum(1 for a, b in zip(ink_rows, ink_rows[1:]) if b > a + 1)
        check(bands == 2, f"the caption of button1 shows on {bands} lines")
        check(min(x for x, _ in ink) > 696 + 3 and max(x for x, _ in ink) < 696 + 75 - 4,
              "the caption of button1 touches its sides: clipped")

        expected = set()
        for segment in segments:
            expected |= {(x, y) for x, y in line_pixels(*segment) if 0 <= x < AREA_WIDTH and 0 <= y < AREA_HEIGHT}
        window.click(*LOAD_AND_DRAW)
        shown = segdraw_window.wait_for_red(expected)
        check(shown == expected, f"{len(shown - expected)} red pixels too many, {len(expected - shown)} missing")
        window.click(*QUIT)
        check(segdraw_window.exit_code() == 0, "exit code after ukonci")
        check(segdraw_window.error_lines() == [], f"standard error: {segdraw_window.error_lines()}")


def frame_close(segdraw, display_name):
    with Program(segdraw, display_name, "0") as segdraw_window:
        segdraw_window.window.request_close()
        check(segdraw_window.exit_code() == 0, "exit code after a close request from the frame")


def tab_reaches_ukonci(segdraw, display_name):
    """With no window manager, Tab moves the focus to "ukonci", and Space presses it."""
    with Program(segdraw, display_name, "0") as segdraw_window:
        segdraw_window.window.key("Tab")
        segdraw_window.window.key("space")
        check(segdraw_window.exit_code(10) == 0, "Tab then Space did not press ukonci")


def survives_division_by_zero(segdraw, display_name):
    # The last segment is vertical, so the second pass divides by zero after both lines.
    with Program(segdraw, display_name, "2 0 0 50 50 100 10 100 90") as segdraw_window:
        expected = line_pixels(0, 0, 50, 50) | line_pixels(100, 10, 100, 90)
        for press in range(2):
            segdraw_window.window.click(*LOAD_AND_DRAW)
            check(segdraw_window.wait_for_red(expected) == expected, f"press {press}: lines missing")
            check(segdraw_window.process.poll() is None, f"press {press}: the program ended")
        segdraw_window.window.click(*QUIT)
        check(segdraw_window.exit_code() == 0, "exit code after ukonci")
        check(segdraw_window.error_lines() == [DIVISION_BY_ZERO] * 2,
              f"standard error: {segdraw_window.error_lines()}")


def screenshot(segdraw, display_name, example, output):
    """The window after a press on the example file, for the README."""
    with open(example) as file:
        body = file.read()
    with Program(segdraw, display_name, body) as segdraw_window:
        segdraw_window.window.click(*LOAD_AND_DRAW)
        previous = None
        for _ in range(50):  # until the picture holds still
            rows = segdraw_window.window.pixels()
            if rows == previous:
                break
            previous = rows
            time.sleep(0.1)
        check(program.red_pixels(rows), "the example drew nothing")
        png.save_png(rows, output)
        segdraw_window.window.click(*QUIT)
        check(segdraw_window.exit_code() == 0, "exit code after ukonci")


if __name__ == "__main__":
    program.run({
        "draws-the-file": draws_the_file,
        "frame-close": frame_close,
        "tab-reaches-ukonci": tab_reaches_ukonci,
        "survives-division-by-zero": survives_division_by_zero,
        "screenshot": screenshot,
    })
