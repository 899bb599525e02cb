#include "platform/OrderedJobs.h"
#include "platform/UsableCores.h"

#include <gtest/gtest.h>

#include <sched.h>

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

// The workers follow the processors the program may run on (as taskset or a
// container limits it), not the processors the machine has.
TEST(OrderedJobs, WorkersFollowTheProcessorsTheProgramMayUse)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all))
            allowed.push_back(cpu);
    EXPECT_EQ(UsableCores(), static_cast<int>(allowed.size()));
    // The whole set comes back whatever a case does.
    struct Restore {
        cpu_set_t set;
        ~Restore() { sched_setaffinity(0, sizeof(set), &set); }
    } restore{all};
    struct Case {
        int cpus;
        std::size_t jobs;
    };
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{6, 4}}) {
        if (c.cpus > static_cast<int>(allowed.size()))
            continue;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int i = 0; i < c.cpus; ++i)
            CPU_SET(allowed[static_cast<std::size_t>(i)], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof(some), &some), 0);
        EXPECT_EQ(UsableCores(), c.cpus);
        EXPECT_EQ(OrderedJobLimit(), c.jobs) << c.cpus;
    }
}

}  // namespace
