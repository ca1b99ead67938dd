#include "platform/threading/WorkerCores.h"

#include <new>
#include <optional>

#include <pthread.h>
#include <sched.h>

namespace platform::Threading {

namespace {

std::optional<cpu_set_t> CallersCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return std::nullopt;
    return set;
}

void RunOn(const StackSizedThread& thread, const cpu_set_t& cores) noexcept
{
    // A failure (the core taken from the process meanwhile) leaves the thread where it was,
    // which the system keeps within what the process may use.
    pthread_setaffinity_np(thread.NativeHandle(), sizeof cores, &cores);
}

} // namespace

std::vector<int> CoresOfTheirOwn(std::span<const int> allowed, int ownersCore, std::size_t workers)
{
    std::vector<int> cores;
    if (workers + 1 > allowed.size()) return cores;
    for (const int core : allowed)
        if (core != ownersCore && cores.size() < workers) cores.push_back(core);
    return cores;
}

bool KeepCoresApart(std::span<const StackSizedThread> threads) noexcept
{
    const std::optional<cpu_set_t> callers = CallersCores();
    if (!callers || threads.empty()) return false;
    std::vector<int> own;
    try {
        std::vector<int> allowed;
        for (int core = 0; core < CPU_SETSIZE; ++core)
            if (CPU_ISSET(core, &*callers)) allowed.push_back(core);
        own = CoresOfTheirOwn(allowed, sched_getcpu(), threads.size());
    } catch (const std::bad_alloc&) {
        // Left to share the caller's cores, as where there are too few.
    }
    for (std::size_t i = 0; i < threads.size(); ++i) {
        if (own.empty()) {
            RunOn(threads[i], *callers);
            continue;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(own[i], &one);
        RunOn(threads[i], one);
    }
    return !own.empty();
}

void LetCoresGo(std::span<const StackSizedThread> threads) noexcept
{
    if (const std::optional<cpu_set_t> callers = CallersCores())
        for (const StackSizedThread& thread : threads)
            RunOn(thread, *callers);
}

} // namespace platform::Threading
