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

    void Start() {
        fSteps = 0;
        fNextClock = 0;
        fDeadline = Clock::now() + kTimeLimit;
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
            if (Clock::now() > fDeadline) fMessage = "expression stopped: time limit exceeded";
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
    const char* fMessage = nullptr;
};

}  // namespace krv
