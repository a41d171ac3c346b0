/*
 * Keeps one value in a range with a fixed count of decimals and shows it on both a slider and a
 * text entry. A slider position is an integer count of 10^-decimals steps from fLo. Moving the
 * slider or finishing an edit goes through SetValue, which clamps and rounds the value. Show then
 * updates both widgets, blocking the slider's signals so the update does not loop back.
 */
#include "SliderBox.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "NumberText.h"

namespace krv {

TSliderBox::TSliderBox(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    fSlider = new QSlider(Qt::Horizontal, this);
    fSlider->setObjectName(QStringLiteral("slider"));
    fEntry = new QLineEdit(this);
    fEntry->setObjectName(QStringLiteral("entry"));
    fEntry->setAlignment(Qt::AlignRight);
    // The entry is wide enough for "00000.000" plus 16 pixels of frame.
    fEntry->setMaximumWidth(fEntry->fontMetrics().horizontalAdvance(QStringLiteral("00000.000")) +
                            16);
    row->addWidget(fSlider, 1);
    row->addWidget(fEntry);
    connect(fSlider, &QSlider::valueChanged, this,
            [this](int step) { SetValue(fLo + step / std::pow(10.0, fDecimals)); });
    connect(fEntry, &QLineEdit::editingFinished, this, [this] { TakeEntry(); });
    SetRange(0, 1, 0);
}

void TSliderBox::SetRange(double lo, double hi, int decimals) {
    fDecimals = std::clamp(decimals, 0, 6);
    fLo = lo;
    // A hi that is not above lo becomes lo + 1, so the range is never empty.
    fHi = hi > lo ? hi : lo + 1;
    // One slider step per last decimal, as far as an int counts.
    const double steps = std::round((fHi - fLo) * std::pow(10.0, fDecimals));
    {
        const QSignalBlocker block(fSlider);
        // The step count is capped at 1e9 to stay within int. For example, 0 to 10 with 6 decimals
        // gives 1e7 steps.
        fSlider->setRange(0, static_cast<int>(std::min(steps, 1e9)));
        // The page step is a tenth of the range, and at least 1.
        fSlider->setPageStep(std::max(1, fSlider->maximum() / 10));
    }
    // A value kept from before is clamped into the new range without emitting valueChanged.
    fValue = std::clamp(fValue, fLo, fHi);
    Show();
}

int TSliderBox::StepOf(double v) const {
    // Clamping to the slider's maximum puts any value beyond the capped step count at the slider's
    // end.
    return static_cast<int>(std::clamp(std::round((v - fLo) * std::pow(10.0, fDecimals)), 0.0,
                                       static_cast<double>(fSlider->maximum())));
}

void TSliderBox::SetValue(double v) {
    if (!std::isfinite(v)) return;
    const double scale = std::pow(10.0, fDecimals);
    // For example, 1.234 with 2 decimals and range 0 to 10 becomes 1.23.
    v = std::round(std::clamp(v, fLo, fHi) * scale) / scale;
    // valueChanged is emitted only on a real change, so retyping the current value stays silent.
    const bool changed = v != fValue;
    fValue = v;
    Show();
    if (changed) emit valueChanged(fValue);
}

void TSliderBox::Show() {
    {
        const QSignalBlocker block(fSlider);
        fSlider->setValue(StepOf(fValue));
    }
    fEntry->setText(QString::number(fValue, 'f', fDecimals));
}

void TSliderBox::TakeEntry() {
    double v = 0;
    const QByteArray text = fEntry->text().trimmed().toUtf8();
    if (ParseNumber(std::string_view(text.constData(), static_cast<size_t>(text.size())), v)) {
        SetValue(v);
    }
    // Show runs even after a valid parse, because SetValue may round the typed text; for example,
    // 1.239 is shown as 1.24.
    Show();  // a text that is no number shows the value again
}

}  // namespace krv
