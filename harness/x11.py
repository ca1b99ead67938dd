"""A few lines of Xlib for driving a real program's window: find it, click in it, type, read its
pixels, cover it, ping it, ask it to close. Works on a bare X server, with no window manager."""

import time

from Xlib import X, XK, display, error
from Xlib.ext import xtest
from Xlib.protocol import event


class Window:
    def __init__(self, connection, window):
        self.connection = connection
        self.window = window

    def size(self):
        geometry = self.window.get_geometry()
        return geometry.width, geometry.height

    def _root_position(self, x, y):
        origin = self.window.translate_coords(self.connection.screen().root, 0, 0)
        return -origin.x + x, -origin.y + y

    def click(self, x, y):
        """A left click at (x, y) of the window's client area."""
        root_x, root_y = self._root_position(x, y)
        xtest.fake_input(self.connection, X.MotionNotify, x=root_x, y=root_y)
        xtest.fake_input(self.connection, X.ButtonPress, 1)
        xtest.fake_input(self.connection, X.ButtonRelease, 1)
        self.connection.sync()

    def key(self, name):
        """A press and release of the key with this keysym name, to this window. The window is
        given the keyboard first, as a window manager gives it to the window a user turns to: on
        a bare X server the focus follows the pointer, and a program's own request for it may
        come too late or not at all."""
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        code = self.connection.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.connection, X.KeyPress, code)
        xtest.fake_input(self.connection, X.KeyRelease, code)
        self.connection.sync()

    def raw_pixels(self, x, y, width, height):
        """A rectangle of the client area as bytes, four a pixel: blue, green, red, unused."""
        return self.window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data

    def pixels(self):
        """The client area as rows of (r, g, b)."""
        width, height = self.size()
        data = self.raw_pixels(0, 0, width, height)
        return [[(data[i + 2], data[i + 1], data[i]) for i in range(row * width * 4, (row + 1) * width * 4, 4)]
                for row in range(height)]

    def viewable(self):
        return self.window.get_attributes().map_state == X.IsViewable

    def request_close(self):
        """What a window frame's close button sends: WM_DELETE_WINDOW, as a client message."""
        self._protocol_message(self.connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime)

    def ping(self, serial):
        """A window manager's liveness check, _NET_WM_PING; `serial` stands for its timestamp.
        The reply comes back to the root window: see Pings."""
        self._protocol_message(self.connection.intern_atom("_NET_WM_PING"), serial)

    def _protocol_message(self, protocol, timestamp):
        message = event.ClientMessage(window=self.window, client_type=self.connection.intern_atom("WM_PROTOCOLS"),
                                      data=(32, [protocol, timestamp, self.window.id, 0, 0]))
        self.window.send_event(message, event_mask=X.NoEventMask)
        # A round trip, so the message has reached the server before anyone disconnects.
        self.connection.sync()

    def cover(self, x, y, width, height, pixel):
        """Maps a plain window of one colour over part of this one and returns it; destroying it
        uncovers the part, which the program must then repaint."""
        root_x, root_y = self._root_position(x, y)
        screen = self.connection.screen()
        cover = screen.root.create_window(root_x, root_y, width, height, 0, screen.root_depth,
                                          background_pixel=pixel, override_redirect=True)
        cover.map()
        self.connection.sync()
        return cover


class Pings:
    """Answers to _NET_WM_PING, read on a connection of their own: what a window manager sees."""

    def __init__(self, display_name):
        self.connection = display.Display(display_name)
        root = self.connection.screen().root
        # Clients answer to the root window, for whoever redirects its children or watches it;
        # its children's unmapping says when a window has closed.
        root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
        self.connection.sync()
        self.ping_atom = self.connection.intern_atom("_NET_WM_PING")

    def answered(self):
        """The serials answered since the last call."""
        serials = []
        while self.connection.pending_events():
            message = self.connection.next_event()
            if message.type == X.ClientMessage and message.data[1][0] == self.ping_atom:
                serials.append(message.data[1][1])
        return serials

    def close(self):
        self.connection.close()


def connect(name):
    return display.Display(name)


def find_window(connection, pid, timeout=60.0, alive=lambda: True):
    """The viewable top-level window of the process `pid`, waiting for it to appear while
    `alive()` says the process runs."""
    pid_atom = connection.intern_atom("_NET_WM_PID")
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and alive():
        for child in connection.screen().root.query_tree().children:
            try:
                owner = child.get_full_property(pid_atom, X.AnyPropertyType)
                if owner and owner.value[0] == pid and child.get_attributes().map_state == X.IsViewable:
                    return Window(connection, child)
            except Exception:  # the window went while we looked
                continue
        time.sleep(0.05)
    raise TimeoutError(f"no window of process {pid} appeared" + ("" if alive() else ": it ended"))
