#pragma once

#include <chrono>

namespace krv {

// What one evaluation of an expression may spend: Lua instructions and steps of the
// string functions, counted together, and wall-clock time. Once spent, it stays spent
// until the next evaluation starts, and Message() tells which limit ended it.
class TEvalBudget {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr long kStepLimit = 10'000'000;
    static constexpr std::chrono::milliseconds kTimeLimit{500};

    // Reads no clock: most evaluations end before their first Spend, and the clock is
    // the dearest part of a short evaluation. The time limit runs from the first Spend,
    // which comes within the first kClockEvery steps (the hook's first call) or before
    // any library function that can run long in C (string functions, sort, concat,
    // unpack, load, collectgarbage charge first), so the bound stays "half a second,
    // checked every kClockEvery steps".
    void Start() {
        fSteps = 0;
        fNextClock = 0;
        fClockStarted = false;
        fMessage = nullptr;
    }
    // Adds steps; false once the budget is spent.
    bool Spend(long steps) {
        if (fMessage) return false;
        fSteps += steps;
        if (fSteps > kStepLimit) {
            fMessage = "expression stopped: instruction limit exceeded";
        } else if (fSteps >= fNextClock) {
            fNextClock = fSteps + kClockEvery;
            const Clock::time_point now = Clock::now();
            if (!fClockStarted) {
                fClockStarted = true;
                fDeadline = now + kTimeLimit;
            } else if (now > fDeadline) {
                fMessage = "expression stopped: time limit exceeded";
            }
        }
        return fMessage == nullptr;
    }
    bool Spent() const { return fMessage != nullptr; }
    const char* Message() const { return fMessage ? fMessage : ""; }

private:
    // The clock is read once per this many steps.
    static constexpr long kClockEvery = 1000;

    long fSteps = 0;
    long fNextClock = 0;
    Clock::time_point fDeadline{};
    bool fClockStarted = false;
    const char* fMessage = nullptr;
};

}  // namespace krv
