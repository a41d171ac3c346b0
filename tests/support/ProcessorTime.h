#pragma once

#include <ctime>

namespace krv::test {

// The processor time this process has used, in seconds: what a computation costs, however
// busy the machine is with other work (which only stretches its wall-clock time).
inline double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace krv::test
