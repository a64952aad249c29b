// The helper count from the processors the process may run on.
#include "WorkerThread.h"

#include <sched.h>

#include <algorithm>

namespace Tervalion {

int HelperThreadsAvailable(int reserved, int most)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 0;
    return std::clamp(CPU_COUNT(&cpus) - reserved, 0, std::max(most, 0));
}

}  // namespace Tervalion
