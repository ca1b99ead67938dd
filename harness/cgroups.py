"""A cgroup of the tests' own for one controller, at the root of its hierarchy (cgroup v2's, or
v1's for that controller), removed once its processes have ended. Making one takes root and a
writable cgroup file system: OSError says why none can be made."""

import errno
import os
import time

UNIFIED = "/sys/fs/cgroup"


class Cgroup:
    def __init__(self, controller):
        try:
            with open(os.path.join(UNIFIED, "cgroup.controllers")) as controllers:
                self.v2 = controller in controllers.read().split()
        except OSError:
            self.v2 = False
        root = UNIFIED if self.v2 else os.path.join(UNIFIED, controller)
        self.path = os.path.join(root, f"segdraw-test-{os.getpid()}-{time.monotonic_ns()}")
        if self.v2:
            with open(os.path.join(root, "cgroup.subtree_control"), "w") as control:
                control.write(f"+{controller}")
        os.mkdir(self.path)

    def write(self, name, value, optional=False):
        """One of its files; `optional`: one that this kernel or hierarchy may not have."""
        try:
            with open(os.path.join(self.path, name), "w") as file:
                file.write(str(value))
        except OSError as error:
            if not (optional and error.errno in (errno.ENOENT, errno.EINVAL, errno.EACCES)):
                raise

    def remove(self):
        deadline = time.monotonic() + 10
        while True:
            try:
                os.rmdir(self.path)
                return
            except FileNotFoundError:
                return
            except OSError:  # its last process is still ending
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
