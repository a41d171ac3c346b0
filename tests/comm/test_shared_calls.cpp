// Evaluations that share protected calls (a refresh's): each keeps the outcome it has when
// called alone, failures and limits included, and runs once.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "EvalClock.h"
#include "KRVComm.h"
#include "MyLua.h"
#include "SVVal1.h"

namespace krv {
namespace {

// Each kind of outcome, failures next to each other and between successes. "runs" counts
// the evaluations of the counting expressions, so one made twice shows.
const char* const kExpressions[] = {
    "1 + 1",
    "error('first')",
    "error('second')",
    "(function() runs = (runs or 0) + 1 return runs end)()",
    "nil + 1",
    "'text'",
    "error({})",
    "error(5)",
    "1 +",  // never compiles: called by name
    "true",
    "nil",
    "(function() while true do end end)()",  // stopped by the instruction limit
    "(function() runs = (runs or 0) + 1 return 'after the limit' end)()",
    "string.rep('a', 2^21)",  // a text over the limit
    "'\\xff'",                // not UTF-8
    "KRV_IIF(false, 3, 4.5)",
    "(function() runs = (runs or 0) + 1 return runs end)()",
    "2^63",
    // C stack overflow: one level less is left inside a shared call, the message is the same.
    "(function() local t = setmetatable({}, {__index = function(t, k) return t[k] end}) "
    "return t.x end)()",
    "coroutine.wrap(function() error('in a coroutine') end)()",
    "select('#', pcall(error))",
    // Fails and succeeds by turns: asked for its number, then its text, it fails once a run.
    "(function() flip = not flip if flip then error('odd') end return 'even' end)()",
};

struct TOutcome {
    std::string text;
    double number;
    bool operator==(const TOutcome&) const = default;
};

void PrintTo(const TOutcome& o, std::ostream* os) {
    *os << '"' << o.text.substr(0, 80) << "\" " << o.number;
}

// A body as a refresh writes it: its place moves past an evaluation only once it returned,
// so that after a failure it asks for that one again.
struct TResumingBody {
    TKRVComm& comm;
    const std::vector<int>& indices;
    std::vector<TOutcome>& out;
    size_t at = 0;
    bool numberDone = false;

    void operator()() {
        for (; at < indices.size(); ++at, numberDone = false) {
            if (!numberDone) {
                out[at].number = comm.GetExpNumber(indices[at]);
                numberDone = true;
            }
            comm.GetExpText(indices[at], out[at].text);
        }
    }
};

class SharedCalls : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* e : kExpressions) indices.push_back(comm.DoRegExp(e));
        // The runaway must meet its instruction limit on any machine, however busy.
        test::WithoutTimeLimit(comm);
    }
    // The counting expressions' global back to nothing.
    void ResetRuns() {
        TSVVal1 pv;
        comm.GetExpVal(pv, comm.DoRegExp("(function() runs = nil end)()"));
    }
    int Runs() {
        TSVVal1 pv;
        comm.GetExpVal(pv, comm.DoRegExp("runs or 0"));
        return static_cast<int>(pv.fdbl);
    }

    TKRVComm comm;
    std::vector<int> indices;
};

// Three runs: an expression that failed in a run is called on its own in the next, and
// one that then succeeds shares the call again.
TEST_F(SharedCalls, GiveEachEvaluationItsOwnOutcomeOnce) {
    std::vector<TOutcome> alone(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) {
        alone[i].number = comm.GetExpNumber(indices[i]);
        comm.GetExpText(indices[i], alone[i].text);
    }
    const int runsAlone = Runs();
    ASSERT_EQ(runsAlone, 6);  // three counters, each evaluated for its number and its text
    EXPECT_NE(alone[1].text.find("first"), std::string::npos);
    EXPECT_NE(alone[11].text.find("instruction limit"), std::string::npos) << alone[11].text;
    EXPECT_EQ(alone[12].text, "after the limit");
    EXPECT_NE(alone[18].text.find("stack overflow"), std::string::npos) << alone[18].text;
    EXPECT_NE(alone[19].text.find("in a coroutine"), std::string::npos) << alone[19].text;
    EXPECT_EQ(alone.back().text, "even");

    for (int run = 0; run < 3; ++run) {
        ResetRuns();
        std::vector<TOutcome> shared(indices.size());
        TResumingBody body{comm, indices, shared};
        comm.RunEvaluations(body);
        EXPECT_EQ(Runs(), runsAlone) << "run " << run;
        for (size_t i = 0; i < indices.size(); ++i)
            EXPECT_EQ(shared[i], alone[i]) << kExpressions[i] << ", run " << run;
        EXPECT_EQ(lua_gettop(TMyLua::Of(comm)->State()), 0);
    }
}

// A C++ exception from the body ends it and leaves the shared call; the state goes on.
TEST_F(SharedCalls, AnExceptionOfTheBodyIsRethrownAndTheStateGoesOn) {
    std::string first;
    std::string second;
    int calls = 0;
    auto body = [&] {
        ++calls;
        if (calls == 1) comm.GetExpText(indices[1], first);  // fails: the call ends
        comm.GetExpText(indices[1], first);
        throw std::runtime_error("from the body");
    };
    EXPECT_THROW(comm.RunEvaluations(body), std::runtime_error);
    EXPECT_EQ(calls, 2);
    EXPECT_NE(first.find("first"), std::string::npos) << first;
    EXPECT_EQ(lua_gettop(TMyLua::Of(comm)->State()), 0);
    comm.GetExpText(indices[0], second);
    EXPECT_EQ(second, "2");
}

// A body that does not ask again for the evaluation that failed: the failure is dropped
// and what it asks for instead is evaluated.
TEST_F(SharedCalls, AFailureNotAskedForAgainIsDropped) {
    std::string failed;
    std::string other;
    int calls = 0;
    auto body = [&] {
        if (++calls == 1) comm.GetExpText(indices[2], failed);
        comm.GetExpText(indices[5], other);
    };
    comm.RunEvaluations(body);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(failed, "");
    EXPECT_EQ(other, "text");
    EXPECT_EQ(lua_gettop(TMyLua::Of(comm)->State()), 0);
}

}  // namespace
}  // namespace krv
