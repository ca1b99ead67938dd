#include "platform/threading/JobQueue.h"

#include <algorithm>
#include <utility>

namespace platform::Threading {

namespace {

std::optional<QueuedJob> Take(std::deque<QueuedJob>& queue, std::deque<QueuedJob>::iterator at)
{
    QueuedJob taken = std::move(*at);
    queue.erase(at);
    return taken;
}

} // namespace

void JobQueue::Push(QueuedJob&& queued, Priority priority)
{
    std::deque<QueuedJob>& queue = queued.runner == Runner::WorkersOnly ? reads
        : priority == Priority::Next                                    ? next
                                                                        : inTurn;
    queue.push_back(std::move(queued));
}

std::optional<QueuedJob> JobQueue::TakeForWorker()
{
    if (!reads.empty()) return Take(reads, reads.begin());
    if (!next.empty()) return Take(next, next.begin());
    if (!inTurn.empty()) return Take(inTurn, inTurn.begin());
    return std::nullopt;
}

std::optional<QueuedJob> JobQueue::TakeForCaller(const JobGroup* group)
{
    const auto mayRun = [group](const QueuedJob& queued) {
        return queued.runner == Runner::AnyThread && (!group || queued.group == group);
    };
    for (std::deque<QueuedJob>* queue : { &next, &inTurn }) {
        const auto found = std::find_if(queue->begin(), queue->end(), mayRun);
        if (found != queue->end()) return Take(*queue, found);
    }
    return std::nullopt;
}

std::size_t JobQueue::Drop(const JobGroup& group)
{
    const auto ofGroup = [&group](const QueuedJob& queued) { return queued.group == &group; };
    return std::size_t(std::erase_if(reads, ofGroup) + std::erase_if(next, ofGroup)
        + std::erase_if(inTurn, ofGroup));
}

} // namespace platform::Threading
