#pragma once

#include <gtest/gtest.h>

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

namespace krv {

// Waits until cond holds, up to timeout.
template <typename F>
bool Eventually(F cond, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return cond();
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

    std::string dir;
    test::TTestServer server;
    TKRVComm comm;
};

}  // namespace krv
