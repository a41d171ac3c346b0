#pragma once

namespace krv {

// The track-bar editor's range and position, as doubles: the slider shows the position in
// kSteps steps while the entry field holds the exact number.
class TTrackRange {
public:
    static constexpr int kSteps = 1000;

    // Each keeps min <= position <= max; a number that is not finite is ignored.
    void SetMin(double v);
    void SetMax(double v);
    void SetPosition(double v);

    double Min() const { return fMin; }
    double Max() const { return fMax; }
    double Position() const { return fPos; }

    // The slider step of the position (0 .. kSteps), and the position of a step.
    int Step() const;
    double AtStep(int step) const;

private:
    double fMin = 0;
    double fMax = 10;
    double fPos = 0;
};

// The plus (dir 1) or minus (dir -1) button on the entry's number: one step, then rounded
// by adding 0.5 and dropping the fraction toward zero (2.6 + 1 gives 4, -2.7 - 1 gives -3).
// False when count is not a finite number.
bool StepCount(double count, int dir, double& out);

}  // namespace krv
