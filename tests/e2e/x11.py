"""A few lines of Xlib for driving a real program's window: find it, click in it, read its
pixels, ask it to close. Works on a bare X server, with no window manager."""

import struct
import time
import zlib

from Xlib import X, display
from Xlib.ext import xtest
from Xlib.protocol import event


class Window:
    def __init__(self, connection, window):
        self.connection = connection
        self.window = window

    def size(self):
        geometry = self.window.get_geometry()
        return geometry.width, geometry.height

    def click(self, x, y):
        """A left click at (x, y) of the window's client area."""
        root = self.connection.screen().root
        origin = self.window.translate_coords(root, 0, 0)
        xtest.fake_input(self.connection, X.MotionNotify, x=-origin.x + x, y=-origin.y + y)
        xtest.fake_input(self.connection, X.ButtonPress, 1)
        xtest.fake_input(self.connection, X.ButtonRelease, 1)
        self.connection.sync()

    def pixels(self):
        """The client area as rows of (r, g, b)."""
        width, height = self.size()
        image = self.window.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        return [[(data[i + 2], data[i + 1], data[i]) for i in range(row * width * 4, (row + 1) * width * 4, 4)]
                for row in range(height)]

    def request_close(self):
        """What a window frame's close button sends: WM_DELETE_WINDOW, as a client message."""
        protocols = self.connection.intern_atom("WM_PROTOCOLS")
        delete = self.connection.intern_atom("WM_DELETE_WINDOW")
        message = event.ClientMessage(window=self.window, client_type=protocols,
                                      data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.window.send_event(message, event_mask=X.NoEventMask)
        # A round trip, so the message has reached the server before anyone disconnects.
        self.connection.sync()


def connect(name):
    return display.Display(name)


def find_window(connection, title, timeout=20.0):
    """The viewable top-level window with this title, waiting for it to appear."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for child in connection.screen().root.query_tree().children:
            try:
                if child.get_wm_name() == title and child.get_attributes().map_state == X.IsViewable:
                    return Window(connection, child)
            except Exception:  # the window went while we looked
                continue
        time.sleep(0.05)
    raise TimeoutError(f"no window titled {title!r} appeared")


def save_png(rows, path):
    """For a person to look at: rows of (r, g, b) as an RGB PNG."""
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                   + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
