#pragma once

#include <QDoubleSpinBox>

namespace krv {

// A single-precision number box: shows a value in the shortest text that reads back as the
// same single (with "."; an exponent only below 0.0001), and keeps every value its range
// holds, however small, instead of rounding to a fixed count of decimals.
class TNumberBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TNumberBox(QWidget* parent = nullptr);

    QString textFromValue(double value) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
};

}  // namespace krv
