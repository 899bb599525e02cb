#include "platform/OrderedJobs.h"

#include "platform/UsableCores.h"

#include <QThreadPool>

#include <algorithm>

std::size_t OrderedJobLimit()
{
    const int threads = UsableCores();
    return threads <= 1 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(threads) - 1, 4);
}

void StartOrderedJob(std::function<void()> job, std::size_t limit)
{
    // Photos fitted and pictures compressed share these threads; no job waits
    // for another, so a full pool only queues. Few threads keep few
    // allocator arenas, so what the build holds stays flat: the pool grows
    // only for work that asks for more at once (a scene's pictures decoded on
    // every usable processor).
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(int(std::max<std::size_t>(1, OrderedJobLimit())));
        return p;
    }();
    const int wanted = int(std::min<std::size_t>(limit, static_cast<std::size_t>(UsableCores())));
    if (wanted > pool->maxThreadCount())
        pool->setMaxThreadCount(wanted);
    pool->start(std::move(job));
}
