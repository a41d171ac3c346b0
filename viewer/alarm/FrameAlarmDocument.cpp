// The alarm screen's document page: a PDF in the PDF view, anything else in the player.
#include <QAudioOutput>
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoSink>

#include "AlarmTask.h"
#include "AlarmTexts.h"
#include "FrameAlarm.h"
#include "KRVComm.h"
#include "PdfView.h"
#include "VideoPane.h"

namespace krv {

// Puts the back bar on the document tab; TabItem3 must already have a layout. The bar is added
// before any viewer, so the viewers that ShowDocumentFile adds later sit below it.
void TFrameAlarm::BuildDocument() {
    Panel2 = new QFrame(TabItem3);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* bar = new QHBoxLayout(Panel2);
    bar->setContentsMargins(4, 2, 4, 2);
    Button3 = new QToolButton(Panel2);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setArrowType(Qt::LeftArrow);
    // The only way back from the document: a touch target, as the top bar's buttons.
    Button3->setMinimumSize(44, 36);
    bar->addWidget(Button3);
    bar->addStretch(1);
    TabItem3->layout()->addWidget(Panel2);
    connect(Button3, &QToolButton::clicked, this, [this] { Button3Click(); });
}

// Fetches the record's document into the cache and shows it. The button stays disabled during the
// fetch, and fFetched carries the local path from the first callable to the second.
void TFrameAlarm::SBPdfClick() {
    if (!fAlarmRec || fAlarmRec->fpdf.empty() || fFetchTask->Running()) return;
    const std::string path = fAlarmRec->fpdf;
    const int64_t id = fAlarmRec->fID;
    SBPdf->setEnabled(false);
    lbDocError->hide();
    fFetchTask->Start(
        [this, path, cancel = fFetchTask->CancelFlag()] {
            try {
                TKRVComm comm;
                comm.fNet.cancel = cancel;
                // An empty path, whether from this call or from the catch below, counts as not
                // fetched.
                fFetched = comm.SaveToCache(path, "Korvane");
            } catch (const std::exception&) {
                fFetched.clear();
            }
        },
        [this, id, path] {
            // Moved out and then cleared, because a moved-from string need not be empty; the next
            // fetch then starts from nothing.
            const std::string local = std::move(fFetched);
            fFetched.clear();
            // Enabled again only if the record still has a document; with no record the button
            // stays disabled.
            if (fAlarmRec) SBPdf->setEnabled(!fAlarmRec->fpdf.empty());
            // Shown only while the same alarm's detail page is still up.
            if (!fAlarmRec || fAlarmRec->fID != id || TabControl1->currentWidget() != TabItem2) {
                return;
            }
            if (local.empty()) {
                // No reply, or a server without the file: the button must not seem dead.
                ShowDocumentError(QStringLiteral("The document \"%1\" could not be fetched from "
                                                 "the server.")
                                      .arg(QString::fromStdString(path)));
            }
            // With an empty path this only emits documentShown with an empty string, so listeners
            // still learn that the attempt ended.
            ShowDocumentFile(local);
        });
}

// A PDF goes to the PDF view, whose page opens only after it has loaded; anything else goes to the
// media player, whose page opens at once. Each viewer is made on first need and then kept, and
// showing one stops or hides the other.
void TFrameAlarm::ShowDocumentFile(const std::string& local) {
    if (local.empty()) {
        emit documentShown(QString());
        return;
    }
    const QString file = QString::fromStdString(local);
    if (!fWebBrowser1) {
        fWebBrowser1 = new TPdfView(TabItem3);
        fWebBrowser1->setObjectName(QStringLiteral("fWebBrowser1"));
        TabItem3->layout()->addWidget(fWebBrowser1);
    }
    if (IsPdfDocument(local)) {
        // Stopped first, so that the sound of an earlier document does not go on behind the PDF.
        StopPlayer();
        if (fPlayerControl) fPlayerControl->hide();
        fWebBrowser1->show();
        // Read on a worker; the page turns once it shows, while the alarm is still up.
        const int64_t id = fAlarmRec ? fAlarmRec->fID : -1;
        fWebBrowser1->Load(file, [this, id, file](const QString& why) {
            if (!fAlarmRec || fAlarmRec->fID != id || TabControl1->currentWidget() != TabItem2) {
                return;
            }
            if (!why.isEmpty()) {
                ShowDocumentError(QStringLiteral("The document \"%1\" cannot be shown: %2")
                                      .arg(QString::fromStdString(fAlarmRec->fpdf), why));
                emit documentShown(QString());
                return;
            }
            TabControl1->setCurrentWidget(TabItem3);
            emit documentShown(file);
        });
        // The tab switch below serves the player; the PDF view switches the tab in its callback.
        return;
    } else {
        if (!fplayer) {
            fPlayerControl = new TVideoPane(TabItem3);
            fPlayerControl->setObjectName(QStringLiteral("fPlayerControl"));
            TabItem3->layout()->addWidget(fPlayerControl);
            fplayer = new QMediaPlayer(this);
            fplayer->setObjectName(QStringLiteral("fplayer"));
            fAudio = new QAudioOutput(this);
            fplayer->setAudioOutput(fAudio);
            fplayer->setVideoOutput(fPlayerControl->VideoSink());
            // A player error and a media status of InvalidMedia both end in ShowPlayerError.
            connect(fplayer, &QMediaPlayer::errorOccurred, this,
                    [this](QMediaPlayer::Error error, const QString& text) {
                        if (error != QMediaPlayer::NoError) ShowPlayerError(text);
                    });
            connect(fplayer, &QMediaPlayer::mediaStatusChanged, this,
                    [this](QMediaPlayer::MediaStatus status) {
                        if (status == QMediaPlayer::InvalidMedia)
                            ShowPlayerError(fplayer->errorString());
                    });
        }
        fWebBrowser1->hide();
        fWebBrowser1->Close();
        // The name is kept for ShowPlayerError, which puts it in front of the reason.
        fPlayerName = QFileInfo(file).fileName();
        fPlayerControl->SetText(fPlayerName);
        fPlayerControl->show();
        fplayer->setSource(QUrl::fromLocalFile(file));
        fplayer->play();
    }
    TabControl1->setCurrentWidget(TabItem3);
    emit documentShown(file);
}

void TFrameAlarm::ShowDocumentError(const QString& text) {
    lbDocError->setText(text);
    lbDocError->show();
}

// Ignored once the source has been cleared, as StopPlayer does. An empty text gets a fixed reason,
// e.g. "clip.mp4\n\nThis document cannot be shown: the player cannot read it".
void TFrameAlarm::ShowPlayerError(const QString& text) {
    if (!fPlayerControl || fplayer->source().isEmpty()) return;  // nothing is being shown
    const QString why = text.isEmpty() ? QStringLiteral("the player cannot read it") : text;
    fPlayerControl->SetText(fPlayerName + QStringLiteral("\n\nThis document cannot be shown: ") +
                            why);
}

void TFrameAlarm::StopPlayer() {
    if (!fplayer) return;
    fplayer->stop();
    fplayer->setSource(QUrl());
}

// Leaving the document stops playback before going back to the detail page.
void TFrameAlarm::Button3Click() {
    StopPlayer();
    TabControl1->setCurrentWidget(TabItem2);
}

}  // namespace krv
