#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Globals.h"
#include "GridModel.h"
#include "TestLogin.h"
#include "TestServer.h"
#include "TestWrites.h"

namespace krv {

// A panel model on a test server with a short reply time-out and no authority.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start(0));
        SetTestLogin(server.Port());
        grid.fNet.replyTimeoutMs = 3000;
        gAuthList.clear();
    }
    void TearDown() override {
        grid.Clear();
        server.Stop();
        gAuthList.clear();
    }
    // Refreshes until cond holds (the first frame arrives on the receive thread).
    template <typename F>
    bool RefreshUntil(F cond) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            grid.RefreshItems();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    const TGridItem& Item(size_t i) const { return grid.Items().at(i); }
    // What the server carried out once every write handed over has ended.
    std::vector<test::TWrite> Writes() {
        EXPECT_TRUE(writes.WaitIdle());
        return server.Writes();
    }

    test::TTestServer server;
    TTestWrites writes{[] {
        TNetLimits l;
        l.replyTimeoutMs = 3000;
        return l;
    }()};
    TGridModel grid;
};

}  // namespace krv
