/*
 * Keeps a deque for each priority, most urgent first, so that scanning them in order and taking
 * from the front gives the start order without sorting.
 */
#include "platform/threading/JobQueue.h"

#include <algorithm>
#include <utility>

namespace platform::Threading {

namespace {

// The enumerators count the other way, InTurn being 0 and First 2, so a cast would reverse the
// order.
std::size_t IndexOf(Priority priority)
{
    switch (priority) {
    case Priority::First:
        return 0;
    case Priority::Next:
        return 1;
    case Priority::InTurn:
        break;
    }
    return 2;
}

// Moves the job out before erase destroys its element; `at` must not be the queue's end.
std::optional<QueuedJob> Take(std::deque<QueuedJob>& queue, std::deque<QueuedJob>::iterator at)
{
    QueuedJob taken = std::move(*at);
    queue.erase(at);
    return taken;
}

} // namespace

void JobQueue::Push(QueuedJob&& queued, Priority priority)
{
    queues[IndexOf(priority)].push_back(std::move(queued));
}

std::optional<QueuedJob> JobQueue::TakeForWorker()
{
    for (std::deque<QueuedJob>& queue : queues)
        if (!queue.empty()) return Take(queue, queue.begin());
    return std::nullopt;
}

std::optional<QueuedJob> JobQueue::TakeForCaller(const JobGroup* group)
{
    const auto mayRun = [group](const QueuedJob& queued) {
        return queued.runner == Runner::AnyThread && (!group || queued.group == group);
    };
    // Jobs passed over keep their places: with a WorkersOnly job ahead of an AnyThread one, the
    // caller takes the second and a worker still finds the first.
    for (std::deque<QueuedJob>& queue : queues) {
        const auto found = std::find_if(queue.begin(), queue.end(), mayRun);
        if (found != queue.end()) return Take(queue, found);
    }
    return std::nullopt;
}

// Jobs already taken are not counted, as they have left the queue.
std::size_t JobQueue::Drop(const JobGroup& group)
{
    const auto ofGroup = [&group](const QueuedJob& queued) { return queued.group == &group; };
    std::size_t dropped = 0;
    for (std::deque<QueuedJob>& queue : queues)
        dropped += std::size_t(std::erase_if(queue, ofGroup));
    return dropped;
}

std::size_t JobQueue::Size() const
{
    std::size_t size = 0;
    for (const std::deque<QueuedJob>& queue : queues)
        size += queue.size();
    return size;
}

} // namespace platform::Threading
