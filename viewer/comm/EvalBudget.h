#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace krv {

// What one evaluation of an expression may spend: Lua instructions and steps of the
// string functions, counted together, and wall-clock time. Once spent, it stays spent
// until the next evaluation starts, and Message() tells which limit ended it.
//
// Runaway evaluations of one interpreter are bounded together too: the time of those that
// a limit stopped counts against kWindowTime per kWindow, and once that is used up the
// others of the window get none, so several runaway expressions on one screen cannot add
// up to a window that never gets its turn. Evaluations that end by themselves never
// count.
class TEvalBudget {
public:
    using Clock = std::chrono::steady_clock;
    // Where the budget reads the time.
    using TNow = Clock::time_point (*)();
    static constexpr long kStepLimit = 10'000'000;
    static constexpr std::chrono::milliseconds kTimeLimit{500};
    static constexpr std::chrono::milliseconds kWindow{1000};
    static constexpr std::chrono::milliseconds kWindowTime{500};

    // Reads no clock: most evaluations end before their first Spend, and the clock is
    // the dearest part of a short evaluation. The time limit runs from the first Spend,
    // which comes within the first kClockEvery steps (the hook's first call) or before
    // any library function that can run long in C (string and table functions, load and
    // collectgarbage charge first), so the bound stays "half a second, checked every
    // kClockEvery steps".
    void Start() {
        fSteps = 0;
        fNextClock = 0;
        fClockStarted = false;
        fOverran = false;
        fMessage = nullptr;
    }
    // The evaluation is over: when a limit stopped it, its time counts against the window.
    void Finish() {
        if (!fClockStarted) return;
        const Clock::time_point now = fNow();
        NoteOverrun(now);
        if (fMessage) fWindowSpent += now - fStarted;
    }
    // Adds steps; false once the budget is spent.
    bool Spend(long steps) {
        if (fMessage) return false;
        fSteps += steps;
        if (fSteps > kStepLimit) {
            fMessage = "expression stopped: instruction limit exceeded";
        } else if (fSteps >= fNextClock) {
            fNextClock = fSteps + kClockEvery;
            const Clock::time_point now = fNow();
            if (!fClockStarted) {
                StartClock(now);
            } else if (now > fDeadline) {
                fMessage = "expression stopped: time limit exceeded";
                NoteOverrun(now);
            }
        }
        return fMessage == nullptr;
    }
    bool Spent() const { return fMessage != nullptr; }
    // The evaluation went on well past its deadline (by over a quarter of the limit): a
    // single step ran that long, where no check could stop it. Known after Finish.
    bool Overran() const { return fOverran; }
    // A count of steps as Spend takes it, saturated at what the budget can ever allow.
    static long Steps(uint64_t steps) {
        constexpr auto kMost = static_cast<uint64_t>(kStepLimit) + 1;
        return static_cast<long>(steps < kMost ? steps : kMost);
    }
    // Replaces the time limit and the window's time (tests of the other limits raise it,
    // so that which limit trips does not depend on how busy the machine is).
    void SetTimeLimit(Clock::duration limit) {
        fTimeLimit = limit;
        fWindowTime = limit;
    }
    // Replaces the clock (tests give one that advances by a fixed amount per reading, so
    // that the time limit trips after a number of checks whatever the machine's speed).
    void SetClock(TNow now) { fNow = now; }
    const char* Message() const { return fMessage ? fMessage : ""; }

private:
    // The clock is read once per this many steps.
    static constexpr long kClockEvery = 1000;

    void StartClock(Clock::time_point now) {
        fClockStarted = true;
        fStarted = now;
        if (now - fWindowStart >= kWindow) {
            fWindowStart = now;
            fWindowSpent = Clock::duration::zero();
        }
        const Clock::duration left = fWindowTime - fWindowSpent;
        fDeadline = now + std::clamp<Clock::duration>(left, Clock::duration::zero(), fTimeLimit);
    }

    void NoteOverrun(Clock::time_point now) {
        if (now - fDeadline > fTimeLimit / 4) fOverran = true;
    }

    TNow fNow = &Clock::now;
    Clock::duration fTimeLimit = kTimeLimit;
    Clock::duration fWindowTime = kWindowTime;
    long fSteps = 0;
    long fNextClock = 0;
    bool fClockStarted = false;
    bool fOverran = false;
    Clock::time_point fStarted{};
    Clock::time_point fDeadline{};
    Clock::time_point fWindowStart{};
    Clock::duration fWindowSpent{};
    const char* fMessage = nullptr;
};

}  // namespace krv
