#include "platform/OrderedJobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Results come back in the order the jobs were given, however long each
// takes, with workers and without.
TEST(OrderedJobs, ResultsComeBackInTheOrderGiven)
{
    for (std::size_t limit : {std::size_t(0), std::size_t(1), std::size_t(3)}) {
        TOrderedJobs<int> jobs(limit);
        std::vector<int> taken;
        for (int i = 0; i < 8; ++i) {
            while (jobs.Running() > jobs.Room())
                taken.push_back(jobs.TakeOldest());
            jobs.Start([i] {
                // The first jobs take longest.
                std::this_thread::sleep_for(std::chrono::milliseconds(2 * (8 - i)));
                return i;
            });
            EXPECT_LE(jobs.Running(), std::max<std::size_t>(limit, 1)) << limit;
        }
        while (jobs.Running() > 0)
            taken.push_back(jobs.TakeOldest());
        EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << limit;
    }
}

}  // namespace
