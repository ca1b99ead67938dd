"""The built program when a read of body.txt fails in the middle (EIO, from the failing-reads
shim): each press draws what came before the error, says it in one line on standard error, and
the window goes on.

    read_error_test.py SEGDRAW DISPLAY-FILE read-error FAILING-READS-LIBRARY
"""

import os

import program
from layout import LOAD_AND_DRAW, QUIT
from program import Program, check, line_pixels

CANNOT_READ = "segdraw: cannot read body.txt: Input/output error"


def read_error(segdraw, display_name, shim):
    first = "2\n10 100 400 100\n"
    asan = os.environ.get("ASAN_OPTIONS", "")
    environment = {"LD_PRELOAD": shim, "SEGDRAW_FAILING_READS": str(len(first)),
                   "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"}
    with Program(segdraw, display_name, first + "20 20 300 300\n", environment) as segdraw_window:
        expected = line_pixels(10, 100, 400, 100)
        for press in range(2):
            segdraw_window.window.click(*LOAD_AND_DRAW)
            segdraw_window.wait_for_exit_or_errors(press + 1, timeout=30)
            check(segdraw_window.process.poll() is None, f"press {press}: the program ended")
            check(segdraw_window.error_lines() == [CANNOT_READ] * (press + 1),
                  f"press {press}: standard error {segdraw_window.error_lines()}")
            shown = segdraw_window.wait_for_red(expected)
            check(shown == expected, f"press {press}: {len(shown - expected)} red pixels too many, "
                                     f"{len(expected - shown)} missing")
        segdraw_window.window.click(*QUIT)
        check(segdraw_window.exit_code() == 0, "exit code after ukonci")
        print("passed: read error")


if __name__ == "__main__":
    program.run({"read-error": read_error})
