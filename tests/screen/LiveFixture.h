#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "ChartModel.h"
#include "DocumentCommand.h"
#include "Globals.h"
#include "KRVComm.h"
#include "ScreenWriter.h"
#include "TestLogin.h"
#include "TestServer.h"
#include "TestWrites.h"

namespace krv {

// A screen model on a test server: the page and client a screen control would own.
class LiveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start(0));
        SetTestLogin(server.Port());
        comm.fNet.replyTimeoutMs = 3000;
        gAuthList.clear();
        gJumpNotify = nullptr;
    }
    void TearDown() override {
        comm.SetConnected(false);
        server.Stop();
        gAuthList.clear();
        gJumpNotify = nullptr;
    }
    // Writes src as a screen file and loads it; the load's answer: live or not.
    bool Load(const TScreenPage& src, const TRenameMap& ren = {}) {
        TMemStream sr(WriteScreen(src));
        return model.LoadFromStream(sr, ren, {});
    }
    // Refreshes until cond holds (the first frame arrives on the receive thread).
    template <typename F>
    bool RefreshUntil(F cond) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            model.DoRefresh();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // A block with a box, so the writer takes it.
    static TJDrawObject1& Block(TScreenPage& p, std::string name) {
        TJDrawObject1& o = AddObject(p, okBlock, std::move(name));
        o.SetBox(10, 10, 50, 50);
        return o;
    }

    test::TTestServer server;
    TTestWrites writes{[] {
        TNetLimits l;
        l.replyTimeoutMs = 3000;
        return l;
    }()};
    TScreenPage page;
    TKRVComm comm;
    TChartModel model{page, comm};
};

}  // namespace krv
