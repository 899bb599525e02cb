#include "platform/OrderedJobs.h"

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
    // Photos fitted and pictures compressed share these threads; no job waits
    // for another, so a full pool only queues. Few threads keep few
    // allocator arenas, so what the build holds stays flat.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(int(std::max<std::size_t>(1, OrderedJobLimit())));
        return p;
    }();
    pool->start(std::move(job));
}
