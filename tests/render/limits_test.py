"""segdraw-render under the limits a container or a batch system sets:
- a limit on its address space (RLIMIT_AS, as `ulimit -v` sets): wherever a render works under a
  limit, it works under every higher one and writes the picture it writes without a limit, since
  what it takes ahead is decided before any of it is taken;
- a CPU quota of its cgroup (as a container allowed 2 CPUs has): its threads are as many as the
  quota's CPUs, not one for every core it sees. Making a cgroup takes root: without it the test
  says so and skips.

    limits_test.py SEGDRAW-RENDER address-space SCALE
    limits_test.py SEGDRAW-RENDER cpu-quota SLOW-READS-LIBRARY
"""

import os
import resource
import subprocess
import sys
import tempfile
import time

from cgroups import Cgroup
from isolation import isolated_environment, runtime_folder

LOWEST, HIGHEST, STEP = 16, 200, 2  # MiB


def body():
    """In-area segments, enough for the reader to read large blocks on every core."""
    lines = 300_000
    return f"{lines}\n" + "".join(f"{i * 7 % 656} {i * 13 % 416} {i * 11 % 656} {i * 5 % 416}\n" for i in range(lines))


def render(binary, folder, environment, scale, mebibytes):
    """The exit code and the picture's bytes (None where there is none) under a limit of so many
    MiB, or none."""
    output = os.path.join(folder, "out.png")
    if os.path.exists(output):
        os.remove(output)

    def limit():
        if mebibytes:
            resource.setrlimit(resource.RLIMIT_AS, (mebibytes << 20, mebibytes << 20))
    finished = subprocess.run([binary, "--scale", scale, "-o", output, "body.txt"], cwd=folder, env=environment,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=120, preexec_fn=limit)
    picture = None
    if os.path.exists(output):
        with open(output, "rb") as file:
            picture = file.read()
    return finished.returncode, picture


def address_space(binary, scale):
    with tempfile.TemporaryDirectory(prefix="segdraw-render-limits-") as folder:
        runtime = runtime_folder()
        environment = isolated_environment(runtime.name)
        with open(os.path.join(folder, "body.txt"), "w") as file:
            file.write(body())
        code, expected = render(binary, folder, environment, scale, None)
        if code != 0 or expected is None:
            print(f"FAILED: without a limit: exit code {code}")
            return 1
        works, amiss = None, []
        for mebibytes in range(LOWEST, HIGHEST + 1, STEP):
            code, picture = render(binary, folder, environment, scale, mebibytes)
            worked = code == 0 and picture == expected
            if worked and works is None:
                works = mebibytes
            elif not worked and works is not None:
                amiss.append(f"{mebibytes} MiB (exit code {code}{', another picture' if picture else ''})")
        runtime.cleanup()
        print(f"at scale {scale} it works from {works} MiB")
        if works is None or amiss:
            print(f"FAILED: works from {works} MiB up to {HIGHEST}, but not at {', '.join(amiss) or HIGHEST}")
            return 1
        return 0


class CpuCgroup(Cgroup):
    """A cgroup of its own with a CPU quota of so many CPUs. OSError says why none can be made."""

    def __init__(self, cpus):
        super().__init__("cpu")
        try:
            if self.v2:
                self.write("cpu.max", f"{cpus * 100000} 100000")
            else:
                self.write("cpu.cfs_period_us", "100000")
                self.write("cpu.cfs_quota_us", str(cpus * 100000))
        except OSError:
            self.remove()
            raise


def threads_while_reading(binary, folder, environment, cgroup=None, cores=None):
    """How many threads the render runs once it has begun to wait for slow reads, in the cgroup
    or on the cores given."""
    begun = os.path.join(folder, "begun")
    if os.path.exists(begun):
        os.remove(begun)

    def join():
        if cores:
            os.sched_setaffinity(0, cores)
        if cgroup:
            with open(os.path.join(cgroup.path, "cgroup.procs"), "w") as procs:
                procs.write(str(os.getpid()))
    process = subprocess.Popen([binary, "-o", os.path.join(folder, "out.png"), "body.txt"], cwd=folder,
                               env=dict(environment, SEGDRAW_SLOW_READS_BEGUN=begun), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=join)
    try:
        deadline = time.monotonic() + 60
        while not os.path.exists(begun) and time.monotonic() < deadline and process.poll() is None:
            time.sleep(0.01)
        time.sleep(0.3)  # the workers have started by the second block
        if process.poll() is not None:
            raise RuntimeError(f"the render ended with {process.returncode} before its slow reads")
        return len(os.listdir(f"/proc/{process.pid}/task"))
    finally:
        process.kill()
        process.wait()


def cpu_quota(binary, slow):
    """In a cgroup allowed 2 CPUs (or 1 where the process may run on one core alone), a render runs
    as many threads as on that many cores given by affinity (the window's and a worker for each
    other, and a sanitizer's own, if any)."""
    cores = len(os.sched_getaffinity(0))
    quota = min(2, cores)
    try:
        cgroup = CpuCgroup(quota)
    except OSError as error:
        print(f"skipped: cannot make a cgroup with a CPU quota ({error.strerror}): it takes root "
              "and a writable cgroup file system")
        return 0
    try:
        with tempfile.TemporaryDirectory(prefix="segdraw-render-limits-") as folder:
            runtime = runtime_folder()
            asan = os.environ.get("ASAN_OPTIONS", "")
            # The sanitizer's runtime would have itself loaded first, before the preloaded reads.
            environment = dict(isolated_environment(runtime.name), LD_PRELOAD=slow,
                               SEGDRAW_SLOW_READS="65536:200",
                               ASAN_OPTIONS=(asan + ":" if asan else "") + "verify_asan_link_order=0")
            with open(os.path.join(folder, "body.txt"), "w") as file:
                file.write(body())
            threads = threads_while_reading(binary, folder, environment, cgroup)
            expected = threads_while_reading(binary, folder, environment,
                                             cores=sorted(os.sched_getaffinity(0))[:quota])
            runtime.cleanup()
    finally:
        cgroup.remove()
    print(f"under a quota of {quota} CPUs on {cores} cores: {threads} threads; on {quota} cores: {expected}")
    if threads != expected:
        print(f"FAILED: {threads} threads under a quota of {quota} CPUs on {cores} cores, {expected} on {quota}")
        return 1
    return 0


if __name__ == "__main__":
    binary, scenario, argument = sys.argv[1:4]
    sys.exit({"address-space": address_space, "cpu-quota": cpu_quota}[scenario](binary, argument))
