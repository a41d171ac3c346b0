#pragma once

#include <QObject>

class QSoundEffect;

namespace krv {

// The alert of an alarm notification: a short sound bundled with the program, or the
// system beep where no audio output exists or the sound cannot play.
class TAlarmSound : public QObject {
    Q_OBJECT
public:
    explicit TAlarmSound(QObject* parent = nullptr) : QObject(parent) {}
    void Play();

private:
    QSoundEffect* fEffect = nullptr;
    bool fFailed = false;
};

}  // namespace krv
