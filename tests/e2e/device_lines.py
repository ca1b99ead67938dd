"""Which device pixels a line of the program covers on a screen at scale s, in exact fractions,
worked out from the program's rule as a reader of it would, and how a user would measure a line
on the screen.

The rule: a logical coordinate p lies at device position D(p) = (p + 1/2) s - 1/2, the centre of
its pixel; a line runs between its end points' positions and is w = max(1, round(s)) device
pixels wide (a half rounding up); h = (w - 1) / 2. Its major axis is x when |dx| >= |dy|; A and B
name the major and minor axes. Along A it takes the device coordinates from round(A1 - h) to
round(A2 - h) + w - 1 (from round(A2 + h) - (w - 1) to round(A1 + h) when A2 < A1), a tie rounding
down; at each such a, the w pixels from round(B(a) - h) on, B(a) being the ideal line's minor
coordinate there (B1 for a line of no length), a tie going back towards the first end point."""

import math
from fractions import Fraction

HALF = Fraction(1, 2)


def line_width(scale):
    return max(1, math.floor(Fraction(scale) + HALF))


def device_position(p, scale):
    """The device position of the centre of logical pixel p."""
    return (p + HALF) * Fraction(scale) - HALF


def _round_tie_down(value):
    return math.ceil(value - HALF)


def _round_tie_up(value):
    return math.floor(value + HALF)


class DeviceLine:
    def __init__(self, segment, scale):
        self.width = line_width(scale)
        self.half = Fraction(self.width - 1, 2)
        x1, y1, x2, y2 = (device_position(p, scale) for p in segment)
        self.x_major = abs(x2 - x1) >= abs(y2 - y1)
        a1, a2, b1, b2 = (x1, x2, y1, y2) if self.x_major else (y1, y2, x1, x2)
        if a2 >= a1:
            first, last = _round_tie_down(a1 - self.half), _round_tie_down(a2 - self.half) + self.width - 1
        else:
            first, last = _round_tie_down(a2 + self.half) - (self.width - 1), _round_tie_down(a1 + self.half)
        self.steps = range(first, last + 1)
        self.a1, self.b1 = a1, b1
        self.slope = (b2 - b1) / (a2 - a1) if a1 != a2 else Fraction(0)
        self.falls = b2 < b1

    def ideal(self, a):
        """The ideal line's minor coordinate at major coordinate a, extended past its ends."""
        return self.b1 + (a - self.a1) * self.slope

    def across(self, a):
        """The minor coordinates of the line's pixels at step a."""
        centre = self.ideal(a) - self.half
        first = _round_tie_up(centre) if self.falls else _round_tie_down(centre)
        return range(first, first + self.width)

    def pixels(self, width, height):
        """The line's (x, y) pixels within a width x height area, stepping its visible part only."""
        limit_a, limit_b = (width, height) if self.x_major else (height, width)
        pixels = set()
        for a in range(max(self.steps.start, 0), min(self.steps.stop, limit_a)):
            for b in self.across(a):
                if 0 <= b < limit_b:
                    pixels.add((a, b) if self.x_major else (b, a))
        return pixels


def measure(red, segment, scale, width, height):
    """Measures one line among the red (x, y) pixels of a width x height area as a user would:
    at each step along its major axis where the area holds the whole neighbourhood of the ideal
    line (through the device positions of its end pixels' centres), the red pixels near it. They
    must be exactly max(1, round(s)) in a row, centred within half a device pixel of it. Returns
    (steps measured, the largest distance of a centre from the ideal line, faults)."""
    line = DeviceLine(segment, scale)
    limit_a, limit_b = (width, height) if line.x_major else (height, width)
    reach = line.width + 2  # further than the line's own pixels, nearer than any other line's
    steps, farthest, faults = 0, Fraction(0), []
    for a in range(max(line.steps.start, 0), min(line.steps.stop, limit_a)):
        ideal = line.ideal(a)
        low, high = math.floor(ideal) - reach, math.ceil(ideal) + reach
        if low < 0 or high >= limit_b:
            continue
        across = [b for b in range(low, high + 1) if ((a, b) if line.x_major else (b, a)) in red]
        steps += 1
        if len(across) != line.width or across[-1] - across[0] != line.width - 1:
            faults.append(f"step {a}: {len(across)} pixels across at {across}, not {line.width} in a row")
            continue
        distance = abs(Fraction(across[0] + across[-1], 2) - ideal)
        farthest = max(farthest, distance)
        if distance > HALF:
            faults.append(f"step {a}: centred {float(distance):.3f} from the ideal line")
    return steps, farthest, faults
