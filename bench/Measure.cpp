// Runs a command and prints its wall time in seconds, its peak memory in KiB and the CPU time
// (user and system, all its threads) it took, in seconds.
//   segdraw_measure COMMAND [ARGUMENTS...]
// A process's peak memory includes that of the image it was started from, so the command is
// started from this small program rather than from a large one such as a script's interpreter.
#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return 1;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    std::printf("%.6f %ld %.6f\n", elapsed.count(), usage.ru_maxrss,
        seconds(usage.ru_utime) + seconds(usage.ru_stime));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
