#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "FrameBytes.h"
#include "Globals.h"
#include "KRVComm.h"
#include "TestLogin.h"
#include "TestServer.h"
#include "TestWrites.h"

namespace krv {

// Waits until cond holds, up to timeout (long: a loaded machine may be slow to get there).
template <typename F>
bool Eventually(F cond, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return cond();
}

// When the server received each of the first n requests of a command, in ms after start.
inline std::vector<long long> AttemptTimes(const test::TTestServer& server,
                                           std::chrono::steady_clock::time_point start,
                                           uint32_t command, size_t n,
                                           std::chrono::milliseconds timeout) {
    std::vector<long long> times;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (times.size() < n && std::chrono::steady_clock::now() < end) {
        size_t count = 0;
        for (const auto& r : server.Requests()) count += r.command == command ? 1 : 0;
        const auto now = std::chrono::steady_clock::now();
        while (times.size() < std::min(count, n)) {
            times.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return times;
}

// Reconnect waits double from 100 ms: with times in ms after a start that the first
// attempt cannot precede, attempt i comes no sooner than 100 + 200 + ... ms after it.
// The server sees an attempt when it was made or later, so a gap between two sightings
// can shrink on a loaded machine, but these sums cannot fall short.
inline void ExpectBackoff(const std::vector<long long>& times) {
    long long least = 0;
    long long wait = 100;
    for (size_t i = 1; i < times.size(); ++i, wait *= 2) {
        least += wait;
        EXPECT_GE(times[i], least - 1) << "attempt " << i;  // whole ms, cut down
    }
}

// A test server on a free loopback port, login values set, a private Documents and
// config folder.
class CommFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/krv-comm-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir + "/config");
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        SetDocumentsDir(dir + "/Documents");
        ASSERT_TRUE(server.Start(0));
        SetTestLogin(server.Port());
        comm.fNet.replyTimeoutMs = 3000;
    }
    void TearDown() override {
        server.Stop();
        std::filesystem::remove_all(dir);
    }
    // The bytes of the last request the server received.
    std::vector<uint8_t> LastRaw() const {
        auto r = server.Requests();
        return r.empty() ? std::vector<uint8_t>{} : r.back().raw;
    }

    // Limits of the fixture's client, for the writes it sends.
    static TNetLimits WriteLimits() {
        TNetLimits l;
        l.replyTimeoutMs = 3000;
        return l;
    }

    std::string dir;
    test::TTestServer server;
    TKRVComm comm;
    TTestWrites writes{WriteLimits()};
};

}  // namespace krv
