// The processors the process may run on, and the helper count from them.
#include "WorkerThread.h"

#include <sched.h>

#include <algorithm>

namespace Tervalion {

int ProcessorsAvailable()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    return CPU_COUNT(&cpus);
}

int HelperThreadsAvailable(int reserved, int most)
{
    return std::clamp(ProcessorsAvailable() - reserved, 0, std::max(most, 0));
}

}  // namespace Tervalion
