"""The program started as on a desktop of its own: nothing of the caller's desktop reaches it
(its displays, its session manager, its session bus, Qt's settings), and it has a runtime
folder of its own, as a desktop session gives, without which Qt writes a warning to stderr."""

import os
import tempfile

DESKTOP = ("DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS")


def runtime_folder(prefix="segdraw-runtime-"):
    """A fresh XDG_RUNTIME_DIR, private as a session's is; it goes with its cleanup()."""
    folder = tempfile.TemporaryDirectory(prefix=prefix)
    os.chmod(folder.name, 0o700)
    return folder


def isolated_environment(runtime, **settings):
    """The caller's environment without its desktop, with `runtime` as XDG_RUNTIME_DIR and the
    settings given (a DISPLAY, say)."""
    environment = {k: v for k, v in os.environ.items() if not k.startswith("QT_") and k not in DESKTOP}
    return dict(environment, XDG_RUNTIME_DIR=runtime, **settings)
