// The history fetch worker: the request it sends, the queue of later requests and stale
// answers, failures kept on the worker.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "DateTime.h"
#include "Globals.h"
#include "HistoryFetcher.h"
#include "TestLogin.h"
#include "TestServer.h"
#include "TrendTime.h"

namespace krv {
namespace {

using namespace std::chrono_literals;

// Collects finished jobs from the worker.
struct Inbox {
    // Guards jobs and pairs with cv; the worker thread appends through Put while the test thread
    // waits in WaitFor.
    std::mutex m;
    std::condition_variable cv;
    std::vector<TFetchJob> jobs;

    // Runs on the fetcher's completion callback. notify_all wakes a WaitFor whose count may now be
    // reached.
    void Put(TFetchJob j) {
        std::lock_guard lock(m);
        jobs.push_back(std::move(j));
        cv.notify_all();
    }
    // Blocks until at least n jobs have arrived or 60 seconds pass, and returns false on timeout.
    // The predicate also counts jobs that arrived before the wait began, so an early answer is not
    // missed.
    bool WaitFor(size_t n) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, 60s, [&] { return jobs.size() >= n; });
    }
};

// Reads eight bytes at offset at in host byte order; memcpy avoids an unaligned int64 read. The
// caller must keep at + 8 within the vector, which the body-size assertion ensures.
int64_t I64At(const std::vector<uint8_t>& b, size_t at) {
    int64_t v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

// Checks the body the server received: start and end as Unix seconds at offsets 0 and 8, a count
// at 16, one length byte per name from 20, then the names. It also checks that a tag with no
// stored points comes back with an empty list rather than none.
TEST(HistoryFetch, RequestBytesAndPointsFromTheServer) {
    test::TTestServer server;
    const int64_t t = DateTimeToUnix(DT(2024, 3, 15, 10, 5));
    // The second point is stored as an int32, and the job must still carry it as the double 7.
    server.Data().history["FLOW"] = {{t, 12.5}, {t + 60, int32_t{7}}};
    ASSERT_TRUE(server.Start(0));
    SetTestLogin(server.Port());

    Inbox inbox;
    THistoryFetcher fetcher([&](TFetchJob j) { inbox.Put(std::move(j)); });
    const TTimeWindow w{DT(2024, 3, 15, 10), DT(2024, 3, 15, 10, 30)};
    const uint64_t id = fetcher.Request({"FLOW", "LEVEL"}, w);
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_EQ(inbox.jobs[0].id, id);
    EXPECT_TRUE(inbox.jobs[0].answered);

    const auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].command, 0x8000u);
    EXPECT_EQ(reqs[0].customer, "C1");
    const std::vector<uint8_t>& body = reqs[0].body;
    ASSERT_GE(body.size(), 32u);
    EXPECT_EQ(I64At(body, 0), DateTimeToUnix(w.start));
    EXPECT_EQ(I64At(body, 8), DateTimeToUnix(w.end));
    EXPECT_EQ(body[16], 2);  // tag count, then the name lengths
    EXPECT_EQ(body[20], 4);
    EXPECT_EQ(body[21], 5);
    const std::string text(body.begin(), body.end());
    // The search starts at 22, past the two length bytes, so the names are found in the text and
    // not by chance among the numeric bytes.
    const size_t flow = text.find("FLOW", 22);
    ASSERT_NE(flow, std::string::npos);
    EXPECT_NE(text.find("LEVEL", flow + 4), std::string::npos);

    const auto& tags = inbox.jobs[0].tags;
    ASSERT_TRUE(tags[0].hist);
    ASSERT_EQ(tags[0].hist->size(), 2u);
    EXPECT_EQ((*tags[0].hist)[0].fdbl, 12.5);
    EXPECT_EQ((*tags[0].hist)[1].fdbl, 7);
    ASSERT_TRUE(tags[1].hist);
    EXPECT_TRUE(tags[1].hist->empty());
}

// The fetch function is replaced by one that blocks on gate, so requests can be queued while the
// first is in flight. Of the two queued, only the newest runs: fetched ends as {1, 5} and just two
// jobs arrive.
TEST(HistoryFetch, LaterRequestsWaitAndOnlyTheNewestWaitingOneRuns) {
    std::mutex gate;
    std::condition_variable open;
    bool released = false;
    std::vector<double> fetched;
    Inbox inbox;
    {
        THistoryFetcher fetcher([&](TFetchJob j) { inbox.Put(std::move(j)); },
                                [&](std::vector<THistTag>&, double from, double) {
                                    std::unique_lock lock(gate);
                                    fetched.push_back(from);
                                    open.notify_all();
                                    // Holds the worker until released is set; wait gives up gate
                                    // meanwhile, so the test thread can lock it.
                                    open.wait(lock, [&] { return released; });
                                    return true;
                                });
        fetcher.Request({"A"}, {1, 2});
        // Wait until the first runs, then queue two more while it is held.
        {
            std::unique_lock lock(gate);
            // The first request has entered the fetch function, so the next two queue behind it
            // instead of starting at once.
            EXPECT_TRUE(open.wait_for(lock, 60s, [&] { return !fetched.empty(); }));
        }
        fetcher.Request({"A"}, {3, 4});
        const uint64_t last = fetcher.Request({"A"}, {5, 6});
        EXPECT_TRUE(fetcher.Busy());
        {
            std::lock_guard lock(gate);
            released = true;
        }
        open.notify_all();
        ASSERT_TRUE(inbox.WaitFor(2));
        EXPECT_EQ(fetcher.Latest(), last);
        EXPECT_EQ(inbox.jobs[1].id, last);
    }
    // Checked after the fetcher's block has ended, so a run of the dropped {3, 4} request would
    // already show here.
    EXPECT_EQ(fetched, (std::vector<double>{1, 5}));
    EXPECT_EQ(inbox.jobs.size(), 2u);
}

// The fetch function builds a history and then throws. The job that arrives must carry neither
// that history nor answered, and the exception stays on the worker instead of ending the test.
TEST(HistoryFetch, AFailureStaysOnTheWorkerAndGivesNoHistory) {
    Inbox inbox;
    THistoryFetcher fetcher([&](TFetchJob j) { inbox.Put(std::move(j)); },
                            [](std::vector<THistTag>& tags, double, double) -> bool {
                                tags[0].hist = std::make_unique<THistList>(1);
                                throw std::runtime_error("lost");
                            });
    fetcher.Request({"A"}, {1, 2});
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_FALSE(inbox.jobs[0].tags[0].hist);
    EXPECT_FALSE(inbox.jobs[0].answered);
}

// Closing a trend screen must not wait for a server that stopped answering.
TEST(HistoryFetch, AStalledExchangeIsCancelledAtDestruction) {
    test::TTestServer server;
    ASSERT_TRUE(server.Start(0));
    SetTestLogin(server.Port());
    test::TFaults stall;
    stall.stall = true;
    server.SetFaults(stall);
    auto fetcher = std::make_unique<THistoryFetcher>([](TFetchJob) {});
    fetcher->Request({"A"}, {1, 2});
    // Waits until the server holds the request, so the fetcher is destroyed in the middle of an
    // exchange rather than before sending.
    ASSERT_TRUE(server.WaitForRequests(1, 60s));
    const auto start = std::chrono::steady_clock::now();
    fetcher.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);  // not the reply's minute
}

TEST(HistoryFetch, NoServerGivesNoHistory) {
    // The connection fails, and that comes back as a job with no history and answered false.
    SetTestLogin(1);  // nothing listens there
    Inbox inbox;
    THistoryFetcher fetcher([&](TFetchJob j) { inbox.Put(std::move(j)); });
    fetcher.Request({"A"}, {1, 2});
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_FALSE(inbox.jobs[0].tags[0].hist);
    EXPECT_FALSE(inbox.jobs[0].answered) << "no reply is not an empty history";
}

}  // namespace
}  // namespace krv
