/*
 * Plays the bundled alarm sound, or the system beep when it cannot. The effect is made on the
 * first call, and only when an audio output exists; once fFailed is set, every later call beeps.
 */
#include "AlarmSound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace krv {

void TAlarmSound::Play() {
    if (!fFailed && !fEffect) {
        if (QMediaDevices::audioOutputs().isEmpty()) {
            fFailed = true;
        } else {
            fEffect = new QSoundEffect(this);
            fEffect->setSource(QUrl(QStringLiteral("qrc:/sounds/alarm.wav")));
        }
    }
    // The status is checked on each call, because loading can fail after the effect was made.
    if (fEffect && fEffect->status() == QSoundEffect::Error) fFailed = true;
    if (fFailed) {
        QApplication::beep();
        return;
    }
    fEffect->play();
}

}  // namespace krv
