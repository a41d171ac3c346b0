// The viewer mutex: recursion within a thread, exclusion across threads and processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "TempDir.h"
#include "ViewerMutex.h"

namespace krv {
namespace {

using namespace std::chrono_literals;

class ViewerMutexTest : public ::testing::Test {
protected:
    test::TTempDir dir;
    std::string lock = (dir.Path() / "KRVVIEW_MUTEX2018.lock").string();
};

TEST_F(ViewerMutexTest, TheHoldingThreadMayTakeItAgain) {
    TViewerMutex m(lock);
    m.Lock();
    ASSERT_TRUE(m.TryLock());
    EXPECT_EQ(m.Depth(), 2);
    m.Unlock();
    EXPECT_EQ(m.Depth(), 1);
    std::atomic<bool> other{true};
    std::thread([&] { other = m.TryLock(); }).join();
    EXPECT_FALSE(other) << "still held after one of two releases";
    m.Unlock();
    std::thread([&] {
        other = m.TryLock();
        if (other) m.Unlock();
    }).join();
    EXPECT_TRUE(other);
}

TEST_F(ViewerMutexTest, AnotherThreadWaitsForTheLastRelease) {
    TViewerMutex m(lock);
    std::atomic<bool> taken{false};
    m.Lock();
    m.Lock();
    std::thread t([&] {
        TViewerMutexLock hold(m);
        taken = true;
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(taken);
    m.Unlock();
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(taken);
    m.Unlock();
    t.join();
    EXPECT_TRUE(taken);
}

// Whether process pid waits for a lock: the kernel lists its request as blocked.
bool WaitsForALock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, arrow, kind, mode, access, owner;
        if (words >> number >> arrow >> kind >> mode >> access >> owner && arrow == "->" &&
            owner == std::to_string(pid))
            return true;
    }
    return false;
}

// A holder thread of this process keeps the lock until it is told to let go. A child with
// its own mutex object cannot take it without waiting; a child that waits gets it after
// the release, once the kernel has it waiting (its exit 2 says it found the mark the
// release leaves, 3 that it got the lock before).
TEST_F(ViewerMutexTest, ExcludesOtherProcesses) {
    std::atomic<bool> held{false}, release{false};
    const std::string released = lock + ".released";
    std::thread holder([&] {
        TViewerMutex m(lock);
        m.Lock();
        held = true;
        while (!release) std::this_thread::sleep_for(1ms);
        std::ofstream(released) << "released";
        m.Unlock();
    });
    while (!held) std::this_thread::sleep_for(1ms);

    pid_t pid = ::fork();
    if (pid == 0) {
        TViewerMutex m(lock);
        ::_exit(m.TryLock() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << "taken while held";

    pid = ::fork();
    if (pid == 0) {
        TViewerMutex m(lock);
        m.Lock();
        ::_exit(::access(released.c_str(), F_OK) == 0 ? 2 : 3);
    }
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!WaitsForALock(pid) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(WaitsForALock(pid)) << "the other process did not wait";
    release = true;
    holder.join();
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << "it waited for the release";

    TViewerMutex m(lock);
    EXPECT_TRUE(m.TryLock());
    m.Unlock();
}

TEST_F(ViewerMutexTest, ADeadHolderReleasesIt) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        TViewerMutex m(lock);
        m.Lock();
        ::_exit(0);  // never unlocks
    }
    ::waitpid(pid, nullptr, 0);
    TViewerMutex m(lock);
    EXPECT_TRUE(m.TryLock());
    m.Unlock();
}

}  // namespace
}  // namespace krv
