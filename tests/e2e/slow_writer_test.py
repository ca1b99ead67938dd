"""Lines written slowly into a named pipe show as they come, in a real X server: the writer sends
the count and the first rows of the drawing area, a hundred bytes every 50 ms as a slow program
would, then pauses; those rows must be red on screen well before it goes on, though they are far
fewer than the lines a press hands over to the workers at a time. Then the rest comes, and every
row is red.

    slow_writer_test.py SEGDRAW DISPLAY-FILE rows-show-as-written [slow]
"""

import sys
import threading
import time

import program
from layout import AREA_HEIGHT, AREA_WIDTH, LOAD_AND_DRAW, QUIT
from program import Program, check

FIRST_ROWS = 40
PIECE, PAUSE_BETWEEN_PIECES = 100, 0.05
SHOWN_WITHIN = 0.5  # seconds after the first rows were written
SLACK = 1.0  # how much slower the build runs than a plain one


def rows_show_as_written(segdraw, display_name, *_):
    rows = [f"0 {y} {AREA_WIDTH - 1} {y}\n" for y in range(AREA_HEIGHT)]  # full-width rows
    first = (f"{len(rows)}\n" + "".join(rows[:FIRST_ROWS])).encode()
    rest = "".join(rows[FIRST_ROWS:]).encode()
    with Program(segdraw, display_name, None) as segdraw_window:
        written, seen = threading.Event(), threading.Event()

        def feed():
            with open(segdraw_window.body_path, "wb", buffering=0) as pipe:  # waits for the press
                for at in range(0, len(first), PIECE):
                    pipe.write(first[at:at + PIECE])
                    time.sleep(PAUSE_BETWEEN_PIECES)
                written.set()
                seen.wait(30)
                for at in range(0, len(rest), 10 * PIECE):
                    pipe.write(rest[at:at + 10 * PIECE])

        writer = threading.Thread(target=feed, daemon=True)
        writer.start()
        segdraw_window.window.click(*LOAD_AND_DRAW)
        check(written.wait(30), "the press did not open the pipe")
        since = time.monotonic()
        bound = SHOWN_WITHIN * SLACK
        while segdraw_window.count_in_area(2, height=FIRST_ROWS) < AREA_WIDTH * FIRST_ROWS \
                and time.monotonic() - since < 4 * bound:
            time.sleep(0.01)
        waited = time.monotonic() - since
        seen.set()
        writer.join(30)
        check(waited < bound, f"the first {FIRST_ROWS} rows were not all red {waited:.2f} s after they were "
                              "written, while the writer paused")
        print(f"the first {FIRST_ROWS} rows showed {waited:.3f} s after they were written")
        deadline = time.monotonic() + 10 * SLACK
        while segdraw_window.count_in_area(2) < AREA_WIDTH * AREA_HEIGHT and time.monotonic() < deadline:
            time.sleep(0.05)
        check(segdraw_window.count_in_area(2) == AREA_WIDTH * AREA_HEIGHT, "not every row is red at the end")
        segdraw_window.window.click(*QUIT)
        check(segdraw_window.exit_code() == 0, "exit code after ukonci")
        check(segdraw_window.error_lines() == [], f"standard error: {segdraw_window.error_lines()}")


if __name__ == "__main__":
    if len(sys.argv) > 4 and sys.argv[4] == "slow":
        SLACK = 4.0
    program.run({"rows-show-as-written": rows_show_as_written})
