// The viewer mutex: recursion within a thread, exclusion across threads and processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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

// A child process with its own mutex object: it reports whether it could take the lock
// without waiting, then how long it waited for it.
int ChildTakes(const std::string& lock, bool wait) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        TViewerMutex m(lock);
        if (!wait) ::_exit(m.TryLock() ? 0 : 1);
        const auto start = std::chrono::steady_clock::now();
        m.Lock();
        const auto waited = std::chrono::steady_clock::now() - start;
        ::_exit(waited >= 250ms ? 2 : 3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ViewerMutexTest, ExcludesOtherProcesses) {
    std::atomic<bool> held{false};
    std::thread holder([&] {
        TViewerMutex m(lock);
        m.Lock();
        held = true;
        std::this_thread::sleep_for(600ms);
        m.Unlock();
    });
    while (!held) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(ChildTakes(lock, false), 1);
    EXPECT_EQ(ChildTakes(lock, true), 2) << "the other process waited for the release";
    holder.join();
    EXPECT_EQ(ChildTakes(lock, false), 0);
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
