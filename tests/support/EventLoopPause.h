#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>
#include <algorithm>

namespace krv::test {

// The longest pause of the event loop while `busy` holds, in ms: a 20 ms timer that notes
// the gaps between its ticks.
template <typename Busy>
qint64 LongestPause(Busy busy, int timeoutMs) {
    QElapsedTimer clock, total;
    clock.start();
    total.start();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(20);
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longest = std::max(longest, clock.restart()); });
    tick.start();
    while (busy() && total.elapsed() < timeoutMs) QTest::qWait(5);
    return std::max(longest, clock.elapsed());
}

}  // namespace krv::test
