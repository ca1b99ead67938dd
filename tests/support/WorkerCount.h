#pragma once
// Sets how many workers the process's pool has for one scope, and restores the count however
// the scope ends, so that no case leaves it changed for the next.

#include "platform/threading/WorkerPool.h"

namespace testing_support {

class WorkerCount {
public:
    explicit WorkerCount(unsigned count)
        : usual(Pool().Workers())
    {
        Set(count);
    }
    ~WorkerCount() { Pool().SetWorkers(usual); }
    WorkerCount(const WorkerCount&) = delete;
    WorkerCount& operator=(const WorkerCount&) = delete;

    void Set(unsigned count) { Pool().SetWorkers(count); }

private:
    static platform::Threading::WorkerPool& Pool()
    {
        return platform::Threading::WorkerPool::Shared();
    }

    unsigned usual;
};

} // namespace testing_support
