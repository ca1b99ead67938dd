"""segdraw started under a constraint of its surroundings, for Program: a short script in a folder
of its own sets the constraint and then becomes segdraw (exec), so that the process that Program
starts, and finds the window of by its id, is segdraw's own."""

import os
import sys
import tempfile

from cgroups import Cgroup

SCRIPT = """\
#!{python}
import os, resource, signal
# Python ignores SIGPIPE, and what a process ignores, the program it becomes ignores too.
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
if {address_space}:
    # Fontconfig short of memory may find no fonts and write that to its cache, for every
    # program after it: here it writes to a cache of the launcher's own.
    os.environ["FONTCONFIG_FILE"] = {fonts!r}
    resource.setrlimit(resource.RLIMIT_AS, ({address_space}, {address_space}))
if {streams_into_closed_pipe}:
    reader, writer = os.pipe()
    os.close(reader)
    os.dup2(writer, 1)
    os.dup2(writer, 2)
    os.close(writer)
closed = {closed_descriptor!r}
if closed is not None:
    os.close(closed)
if {cgroup!r}:
    with open(os.path.join({cgroup!r}, "cgroup.procs"), "w") as procs:
        procs.write(str(os.getpid()))
os.execv({segdraw!r}, [{segdraw!r}])
"""

# The system's font configuration, with a cache of its own first: fontconfig writes to the
# first cache folder it can.
FONTS = """\
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>{cache}</cachedir>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
</fontconfig>
"""


class NoMemoryCgroup(Exception):
    """Why no memory cgroup can be made here."""


class MemoryCgroup(Cgroup):
    """A memory cgroup of its own with a limit, with no swap to go to. Making one takes root:
    NoMemoryCgroup says why it cannot be made."""

    def __init__(self, limit):
        try:
            super().__init__("memory")
        except OSError as error:
            raise NoMemoryCgroup(f"cannot make a memory cgroup ({error.strerror}): "
                                 "it takes root and a writable cgroup file system") from error
        try:
            if self.v2:
                self.write("memory.max", limit)
                self.write("memory.swap.max", 0, optional=True)
            else:
                self.write("memory.limit_in_bytes", limit)
                self.write("memory.memsw.limit_in_bytes", limit, optional=True)
                self.write("memory.swappiness", 0, optional=True)
        except OSError as error:
            self.remove()
            raise NoMemoryCgroup(f"cannot set a memory cgroup's limit ({error.strerror})") from error


class Launcher:
    """Use in a with block, which gives the path to hand to Program in place of segdraw's.

    address_space: a limit on the address space, in bytes, or None.
    memory_cgroup: a memory cgroup's limit, in bytes, or None (NoMemoryCgroup where none can be
    made here).
    streams_into_closed_pipe: standard output and error go into a pipe whose reader has gone.
    closed_descriptor: 0, 1 or 2, a standard descriptor closed, or None."""

    def __init__(self, segdraw, address_space=None, streams_into_closed_pipe=False, closed_descriptor=None,
                 memory_cgroup=None):
        self.cgroup = MemoryCgroup(memory_cgroup) if memory_cgroup else None
        self.folder = tempfile.TemporaryDirectory(prefix="segdraw-launcher-")
        self.path = os.path.join(self.folder.name, "segdraw")
        fonts = os.path.join(self.folder.name, "fonts.conf")
        with open(fonts, "w") as file:
            file.write(FONTS.format(cache=os.path.join(self.folder.name, "font-cache")))
        with open(self.path, "w") as file:
            file.write(SCRIPT.format(python=sys.executable, segdraw=os.path.abspath(segdraw), fonts=fonts,
                                     address_space=address_space or 0,
                                     streams_into_closed_pipe=streams_into_closed_pipe,
                                     closed_descriptor=closed_descriptor,
                                     cgroup=self.cgroup.path if self.cgroup else ""))
        os.chmod(self.path, 0o755)

    def __enter__(self):
        return self.path

    def __exit__(self, *_):
        self.folder.cleanup()
        if self.cgroup:
            self.cgroup.remove()
        return False
