#pragma once

// Budgets whose outcome does not depend on how fast the machine runs: a test that expects
// the step limit (or a result within it) raises the time limit out of reach, and a test
// of the time limit gives the budget a clock that advances by a fixed amount at each
// reading, so the limit trips after a fixed number of the budget's checks.
#include <chrono>

#include "EvalBudget.h"
#include "KRVComm.h"
#include "MyLua.h"
#include "SVVal1.h"

namespace krv::test {

// Opens the client's state and lifts its time limit: only the step limit ends a run.
inline TEvalBudget& WithoutTimeLimit(TKRVComm& comm) {
    TSVVal1 pv;
    comm.GetExpVal(pv, comm.DoRegExp("0"));
    TEvalBudget& budget = TMyLua::Of(comm)->Budget();
    budget.SetTimeLimit(std::chrono::hours(24 * 365));
    return budget;
}

// A clock that moves on by Step() at each reading and counts its readings; at reading
// JumpAt() it moves on by Jump() besides, as across a step that took that long.
class TTickingClock {
public:
    using Clock = TEvalBudget::Clock;

    // Gives budget this clock, starting far from any other time and moving on by step.
    static void Use(TEvalBudget& budget, Clock::duration step) {
        Now() = Clock::time_point(std::chrono::hours(1000));
        Step() = step;
        Readings() = 0;
        JumpAt() = -1;
        budget.SetClock(&Read);
    }
    static long& Readings() {
        static long n = 0;
        return n;
    }
    static Clock::time_point& Now() {
        static Clock::time_point t{};
        return t;
    }
    static Clock::duration& Step() {
        static Clock::duration d{};
        return d;
    }
    static long& JumpAt() {
        static long n = -1;
        return n;
    }
    static Clock::duration& Jump() {
        static Clock::duration d{};
        return d;
    }

private:
    static Clock::time_point Read() {
        if (++Readings() == JumpAt()) Now() += Jump();
        return Now() += Step();
    }
};

// Opens the client's state and gives its budget the ticking clock.
inline TEvalBudget& WithTickingClock(TKRVComm& comm, TEvalBudget::Clock::duration step) {
    TSVVal1 pv;
    comm.GetExpVal(pv, comm.DoRegExp("0"));
    TEvalBudget& budget = TMyLua::Of(comm)->Budget();
    TTickingClock::Use(budget, step);
    return budget;
}

}  // namespace krv::test
