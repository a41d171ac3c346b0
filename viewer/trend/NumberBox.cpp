#include "NumberBox.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

#include "NumberText.h"

namespace krv {

TNumberBox::TNumberBox(QWidget* parent) : QDoubleSpinBox(parent) {
    setLocale(QLocale::c());
    // The box rounds every value to this many decimals: far below what a single resolves.
    setDecimals(60);
}

QString TNumberBox::textFromValue(double value) const {
    // Plain digits down to 0.0001 (as a general format would), the shortest form below.
    const float f = static_cast<float>(value);
    char buf[64];
    const auto r = std::abs(f) >= 1e-4f || f == 0.0f
                       ? std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed)
                       : std::to_chars(buf, buf + sizeof buf, f);
    return r.ec == std::errc() ? QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf))
                               : QString();
}

double TNumberBox::valueFromText(const QString& text) const {
    double v = 0.0;
    return ParseNumber(text.trimmed().toStdString(), v) ? v : value();
}

QValidator::State TNumberBox::validate(QString& text, int&) const {
    static const QRegularExpression partial(
        QStringLiteral(R"(^\s*[+-]?(\d*\.?\d*)([eE][+-]?\d*)?\s*$)"));
    if (!partial.match(text).hasMatch()) return QValidator::Invalid;
    double v = 0.0;
    if (!ParseNumber(text.trimmed().toStdString(), v)) return QValidator::Intermediate;
    return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

}  // namespace krv
