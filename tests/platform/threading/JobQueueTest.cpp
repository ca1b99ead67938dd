// The order jobs start in, with no thread at all: by their priority (the reads first, then jobs
// needed next, then the others), each priority in the order queued; what a caller that waits may
// take on (its group's first, never a job that may block on storage); and a group's jobs dropped
// together.
#include "platform/threading/JobQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform::Threading;

// A job that notes its name where it runs.
QueuedJob Named(JobGroup& group, std::string name, std::vector<std::string>& ran,
    Runner runner = Runner::AnyThread)
{
    return { &group, [&ran, name](unsigned) { ran.push_back(name); }, runner };
}

TEST(JobQueue, WorkersTakeJobsByPriorityThenInTheOrderQueued)
{
    JobGroup group;
    std::vector<std::string> ran;
    JobQueue queue;
    queue.Push(Named(group, "line batch 1", ran), Priority::InTurn);
    queue.Push(Named(group, "slice 1", ran), Priority::Next);
    queue.Push(Named(group, "read 1", ran, Runner::WorkersOnly), Priority::First);
    queue.Push(Named(group, "line batch 2", ran), Priority::InTurn);
    queue.Push(Named(group, "slice 2", ran), Priority::Next);
    queue.Push(Named(group, "read 2", ran, Runner::WorkersOnly), Priority::First);
    EXPECT_EQ(queue.Size(), 6u);
    while (std::optional<QueuedJob> job = queue.TakeForWorker())
        job->job(0);
    EXPECT_EQ(ran,
        (std::vector<std::string> {
            "read 1", "read 2", "slice 1", "slice 2", "line batch 1", "line batch 2" }));
    EXPECT_TRUE(queue.Empty());
}

TEST(JobQueue, AWaitingCallerTakesItsGroupsJobsFirstAndNeverOnesThatMayBlock)
{
    JobGroup mine, other;
    std::vector<std::string> ran;
    JobQueue queue;
    queue.Push(Named(other, "other's batch", ran), Priority::InTurn);
    queue.Push(Named(mine, "my read", ran, Runner::WorkersOnly), Priority::First);
    queue.Push(Named(mine, "my batch", ran), Priority::InTurn);
    queue.Push(Named(other, "other's slice", ran), Priority::Next);
    queue.Push(Named(mine, "my slice", ran), Priority::Next);

    while (std::optional<QueuedJob> job = queue.TakeForCaller(&mine))
        job->job(0);
    EXPECT_EQ(ran, (std::vector<std::string> { "my slice", "my batch" }));
    ran.clear();
    while (std::optional<QueuedJob> job = queue.TakeForCaller(nullptr)) // any group's
        job->job(0);
    EXPECT_EQ(ran, (std::vector<std::string> { "other's slice", "other's batch" }));
    ASSERT_EQ(queue.Size(), 1u) << "the read is left for a worker";
    ran.clear();
    queue.TakeForWorker()->job(0);
    EXPECT_EQ(ran, (std::vector<std::string> { "my read" }));
}

TEST(JobQueue, DropsAGroupsJobsAndKeepsTheOthersInOrder)
{
    JobGroup dropped, kept;
    std::vector<std::string> ran;
    JobQueue queue;
    queue.Push(Named(dropped, "a", ran), Priority::Next);
    queue.Push(Named(kept, "b", ran), Priority::InTurn);
    queue.Push(Named(dropped, "c", ran), Priority::InTurn);
    queue.Push(Named(kept, "d", ran), Priority::Next);
    EXPECT_EQ(queue.Drop(dropped), 2u);
    while (std::optional<QueuedJob> job = queue.TakeForWorker())
        job->job(0);
    EXPECT_EQ(ran, (std::vector<std::string> { "d", "b" }));
}

} // namespace
