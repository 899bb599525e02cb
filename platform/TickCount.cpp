/*
 * Reads a static timer, started by the first call, as 32-bit milliseconds.
 */
#include "platform/TickCount.h"

#include <QElapsedTimer>

std::uint32_t GetTickCount()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return static_cast<std::uint32_t>(clock.elapsed());
}
