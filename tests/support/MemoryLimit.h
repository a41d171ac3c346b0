#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <functional>

namespace krv::test {

// Tests that a reader stays within a memory budget: the work runs in a process whose
// address space may grow by the budget and no more.

// Exit code of a child whose limit could not be set.
constexpr int kNoMemoryLimit = 10;

// This process's address space in bytes; 0 when unknown.
inline size_t AddressSpace() {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    return pages > 0 ? static_cast<size_t>(pages) * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// Lets this process's address space grow by headroom bytes from now on; false when the limit
// could not be set.
inline bool LimitAddressSpace(size_t headroom) {
    const size_t now = AddressSpace();
    if (now == 0) return false;
    const rlimit lim{now + headroom, now + headroom};
    return setrlimit(RLIMIT_AS, &lim) == 0;
}

// Runs work in a forked child whose address space is this process's plus headroom; the
// child's exit code is work's result (kNoMemoryLimit when the limit could not be set), -1
// when it did not end by itself. work must catch what it throws.
inline int RunWithinMemory(size_t headroom, const std::function<int()>& work) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) _exit(LimitAddressSpace(headroom) ? work() : kNoMemoryLimit);
    int status = -1;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace krv::test
