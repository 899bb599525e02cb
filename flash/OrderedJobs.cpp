#include "flash/OrderedJobs.h"

#include <QThreadPool>

#include <algorithm>
#include <thread>

std::size_t OrderedJobLimit()
{
    const unsigned threads = std::thread::hardware_concurrency();
    return threads <= 1 ? 0 : std::min<std::size_t>(threads - 1, 4);
}

void StartOrderedJob(std::function<void()> job)
{
    // Two sets of jobs may run together (photos fitted while pictures are
    // compressed); none waits for another, so a full pool only queues.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(int(std::max<std::size_t>(1, 2 * OrderedJobLimit())));
        return p;
    }();
    pool->start(std::move(job));
}
