/*
 * Ends a group through its pool; a group never given a job has none to ask.
 */
#include "platform/threading/JobGroup.h"

#include "platform/threading/WorkerPool.h"

namespace platform::Threading {

JobGroup::~JobGroup()
{
    if (pool) pool->Abandon(*this);
}

} // namespace platform::Threading
