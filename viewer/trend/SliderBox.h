#pragma once

#include <QWidget>

class QLineEdit;
class QSlider;

namespace krv {

// A slider box: a horizontal slider over a number range with a fixed count of decimals and
// an entry beside it that shows the value and takes a typed one. The slider moves in steps
// of the last decimal.
class TSliderBox : public QWidget {
    Q_OBJECT
public:
    explicit TSliderBox(QWidget* parent = nullptr);

    // lo below hi; decimals 0 to 6.
    void SetRange(double lo, double hi, int decimals);
    // Clamped to the range; a number that is not finite is ignored.
    void SetValue(double v);
    double Value() const { return fValue; }

    QSlider* Slider() const { return fSlider; }
    QLineEdit* Entry() const { return fEntry; }

signals:
    void valueChanged(double value);

private:
    int StepOf(double v) const;
    void Show();
    void TakeEntry();

    double fLo = 0;
    double fHi = 1;
    int fDecimals = 0;
    double fValue = 0;
    QSlider* fSlider = nullptr;
    QLineEdit* fEntry = nullptr;
};

}  // namespace krv
