"""Input held during a press is handled as soon as the press has ended, however quietly it ends:
nothing changes on screen as it ends, no other event comes after it, and still the held close,
click or key takes effect at once. In a real X server; the test sends nothing to the
window once the input is given, not even a liveness check.

The press reads one segment whose first number is a long run of leading zeros: it draws
nothing, since the segment lies outside the drawing area, and it is vertical, so that the second
pass divides by zero; the line this writes on standard error says, from outside, when the press
has ended. The file is read from storage of a fixed speed, as the live-press tests read theirs,
so that the press lasts long enough on a machine of any speed.

    quiet_end_test.py SEGDRAW DISPLAY-FILE SCENARIO [slow]
"""

import subprocess
import sys
import time

import program
from layout import LOAD_AND_DRAW, QUIT
from program import DIVISION_BY_ZERO, Program, check

# The input is given this long into the press; the press lasts at least TARGET_PRESS.
INPUT_AT, TARGET_PRESS = 0.3, 1.2
# How long the window may take to act on the held input once the press has ended.
SETTLE = 5.0
SLACK = 1.0  # how much slower the build runs than a plain one


def draws_nothing(zeros):
    return b"1 -" + b"0" * zeros + b"5 10 -5 90\n"  # (-5, 10) to (-5, 90)




def press_holding(segdraw_window, give_input):
    """Clicks "nacitaj a kresli", gives the input INPUT_AT into the press, and waits for the
    press's end, sending nothing more; returns when it ended and how long it took."""
    before = len(segdraw_window.errors)
    click = time.monotonic()
    segdraw_window.window.click(*LOAD_AND_DRAW)
    time.sleep(max(0.0, click + INPUT_AT - time.monotonic()))
    give_input(segdraw_window.window)
    given = time.monotonic()
    segdraw_window.wait_for_exit_or_errors(before + 1, timeout=300)
    check(len(segdraw_window.errors) > before, "the press did not end within five minutes, or the program ended")
    end, line = segdraw_window.errors[before]
    check(line == DIVISION_BY_ZERO, f"standard error: {segdraw_window.error_lines()}")
    check(given < end, "the press ended before the input meant for it was given")
    return end, end - click


def closes_after_the_press(give_input, environment=None):
    def scenario(segdraw, display_name, *_):
        body = program.lasting(draws_nothing, TARGET_PRESS)
        with Program(segdraw, display_name, body, program.slow_storage(environment)) as segdraw_window:
            end, _ = press_holding(segdraw_window, give_input)
            try:
                code = segdraw_window.process.wait(SETTLE * SLACK)
            except subprocess.TimeoutExpired:
                raise program.CheckFailed(f"the window was still open {SETTLE * SLACK:.0f} s after the press "
                                          "had ended: the input held for it waits for another event") from None
            print(f"closed {time.monotonic() - end:.3f} s after the press's end")
            check(code == 0, f"exit code {code}")
    return scenario


def click_runs_a_second_press(segdraw, display_name, *_):
    body = program.lasting(draws_nothing, TARGET_PRESS)
    with Program(segdraw, display_name, body, program.slow_storage()) as segdraw_window:
        end, duration = press_holding(segdraw_window, lambda window: window.click(*LOAD_AND_DRAW))
        bound = 3 * duration + SETTLE * SLACK
        segdraw_window.wait_for_exit_or_errors(2, timeout=bound)
        check(segdraw_window.error_lines() == [DIVISION_BY_ZERO] * 2,
              f"no second press within {bound:.1f} s of the first's end: the click held for it waits for "
              f"another event (standard error: {segdraw_window.error_lines()})")
        print(f"the second press ended {segdraw_window.errors[1][0] - end:.3f} s after the first "
              f"(a press takes {duration:.3f} s)")
        segdraw_window.window.click(*QUIT)
        check(segdraw_window.exit_code() == 0, "exit code after ukonci")


def tab_then_space(window):
    window.key("Tab")  # to "ukonci"
    window.key("space")


if __name__ == "__main__":
    if len(sys.argv) > 4 and sys.argv[4] == "slow":
        SLACK = 4.0
        program.READ_RATE //= 4
    program.run({
        "quit": closes_after_the_press(lambda window: window.click(*QUIT)),
        "frame-close": closes_after_the_press(lambda window: window.request_close()),
        "key": closes_after_the_press(tab_then_space),
        "quit-without-glib": closes_after_the_press(lambda window: window.click(*QUIT), {"QT_NO_GLIB": "1"}),
        "click": click_runs_a_second_press,
    })
