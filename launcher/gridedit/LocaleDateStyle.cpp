#include "LocaleDateStyle.h"

#include <QDate>
#include <algorithm>

#include "QtCalDate.h"

namespace krv {

TDateStyle DateStyleOf(const QLocale& locale) {
    TDateStyle style;
    // The "C" locale has no date habits of its own: the program's Japanese forms stay.
    if (locale.language() == QLocale::C) return style;
    style.JapaneseLong = locale.language() == QLocale::Japanese;
    if (!style.JapaneseLong) {
        style.LongText = [locale](const TCalDate& d) {
            return locale.toString(ToQDate(d), QLocale::LongFormat).toStdString();
        };
        style.ReadLong = [locale](const std::string& text) -> std::optional<TCalDate> {
            const QString t = QString::fromStdString(text).trimmed();
            QDate d = locale.toDate(t, QLocale::LongFormat);
            if (!d.isValid()) d = locale.toDate(t, QLocale::ShortFormat);
            if (!d.isValid()) return std::nullopt;
            return ToCalDate(d);
        };
    }
    // The order of year, month and day in the short format, and the first text between two
    // of them; quoted text is skipped.
    const QString fmt = locale.dateFormat(QLocale::ShortFormat);
    std::array<char, 3> order{};
    int fields = 0;
    QString sep;
    bool quoted = false;
    for (const QChar c : fmt) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        const char f = c == QLatin1Char('y')   ? 'y'
                       : c == QLatin1Char('M') ? 'M'
                       : c == QLatin1Char('d') ? 'd'
                                               : 0;
        if (f) {
            const auto seen = order.begin() + fields;
            if (fields < 3 && std::find(order.begin(), seen, f) == seen) order[fields++] = f;
        } else if (fields == 1 && !c.isLetter()) {
            sep += c;
        }
    }
    sep = sep.trimmed().isEmpty() ? sep : sep.trimmed();
    if (fields == 3 && !sep.isEmpty()) {
        style.Order = order;
        style.Separator = sep.toStdString();
    }
    return style;
}

}  // namespace krv
