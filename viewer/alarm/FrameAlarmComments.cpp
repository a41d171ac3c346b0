// The alarm screen's comment tab: the comment list, text and photo uploads, saving a photo.
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTabWidget>
#include <QToolButton>

#include "AlarmListModel.h"
#include "AlarmTask.h"
#include "BadgeTabWidget.h"
#include "CommentPayload.h"
#include "FrameAlarm.h"
#include "Globals.h"
#include "KRVComm.h"

namespace krv {

namespace {

// A comment this user just sent, with the number and time of the server's reply.
TAlarmComment1 SentComment(int32_t aid, int64_t dt) {
    // Only the reply's number, its time and the current user are set here; each caller then adds
    // the text or the photo.
    TAlarmComment1 c;
    c.faid2 = aid;
    c.fdt = static_cast<uint32_t>(dt);
    c.fuser = QString::fromStdString(gUser.Get());
    return c;
}

}  // namespace

// The count shown on the comment tab (ksTabItem0): DownloadComments sets it from the record, and
// the upload callbacks set it from their new counts.
void TFrameAlarm::SetCommentBadge(int n) {
    ksTabControl1->SetBadge(ksTabItem0, n);
}

int TFrameAlarm::CommentBadge() const {
    return ksTabControl1->Badge(ksTabItem0);
}

void TFrameAlarm::ClearComments() {
    flsComment.clear();
}

bool TFrameAlarm::CommentsBusy() const {
    return fCommentTask->Running();
}

// Shows the record's comment count and an empty list at once, then fetches the list. A call made
// while the task is busy is queued and run by RunPendingComments when the task finishes. The reply
// is used only if fViewGen is unchanged by then.
void TFrameAlarm::DownloadComments(bool force) {
    if (!fAlarmRec) return;
    SetCommentBadge(fAlarmRec->fiComment);
    ClearComments();
    ShowComments();
    lbCommentError->hide();
    // A record counting no comments is not fetched unless force is set.
    if (fAlarmRec->fiComment == 0 && !force) return;
    if (fCommentTask->Running()) {
        // The list of an alarm shown before is still on its way: this one follows it.
        fCommentsAgain = true;
        // Only one call is queued: a later one overwrites force, so two busy calls with true and
        // then false fetch once, unforced.
        fCommentsAgainForce = force;
        return;
    }
    const int64_t id = fAlarmRec->fID;
    // Taken now and compared when the reply arrives, so that a list fetched for an alarm left in
    // the meantime is not shown.
    const uint64_t gen = fViewGen;
    // Both callables share this holder: the first stores the downloaded stream and the second
    // reads it; an empty pointer means no reply.
    auto reply = std::make_shared<std::unique_ptr<TMemStream>>();
    fCommentTask->Start(
        [id, reply, cancel = fCommentTask->CancelFlag()] {
            try {
                TKRVComm comm;
                comm.fNet.cancel = cancel;
                *reply = comm.DoDownloadAlarmComment(id);
            } catch (const std::exception&) {
                reply->reset();  // no reply
            }
        },
        [this, gen, reply] {
            if (gen != fViewGen) {  // another alarm or another store by now
                // The stale reply is dropped, but a call queued while it ran still goes out.
                RunPendingComments();
                return;
            }
            fCommentsAgain = false;  // this very list has come
            if (*reply) {
                std::vector<TCommentEntry> entries;
                const bool whole =
                    ParseCommentList(**reply, entries);  // a cut list shows what came
                for (const TCommentEntry& e : entries) {
                    flsComment.push_back(TAlarmComment1::FromEntry(e));
                }
                if (!whole) {
                    lbCommentError->setText(QStringLiteral(
                        "コメントの一部を読み込めませんでした（応答が途中で切れています）"));
                    lbCommentError->show();
                }
            } else {
                // No reply, or one refused as too large: not an alarm without comments.
                lbCommentError->setText(QStringLiteral("コメントを読み込めませんでした"));
                lbCommentError->show();
            }
            ShowComments();
            emit commentsShown();
        });
}

// The flag is cleared before the call, so a request queued once runs once; DownloadComments queues
// it again if the task is still busy.
void TFrameAlarm::RunPendingComments() {
    if (!fCommentsAgain) return;
    fCommentsAgain = false;
    DownloadComments(fCommentsAgainForce);
}

// Rebuilds the list widget from flsComment in its order, so a widget row number indexes flsComment
// directly, as the click and menu handlers expect. Updates are held off so the list repaints only
// once.
void TFrameAlarm::ShowComments() {
    ksTableView3->setUpdatesEnabled(false);
    ksTableView3->clear();
    for (const TAlarmComment1& c : flsComment) {
        auto* row = new TCommentRow(c);
        auto* item = new QListWidgetItem(ksTableView3);
        item->setSizeHint(QSize(0, row->RowHeight()));
        ksTableView3->setItemWidget(item, row);
    }
    ksTableView3->setUpdatesEnabled(true);
}

// While an upload runs the detail page stays on its alarm and nothing else is sent.
void TFrameAlarm::SetUploading(bool on) {
    for (QToolButton* b : {SBHome, SbPrev, SbNext, CommentSend, btnWinPhoto}) b->setEnabled(!on);
    Memo1->setReadOnly(on);
    // Turning uploads off re-enables prev and next by position: with 5 rows, row 0 gets no prev
    // and row 4 gets no next; with no record both stay enabled.
    if (!on && fAlarmRec) {
        const int row = CurrentRow();
        SbPrev->setEnabled(row > 0);
        SbNext->setEnabled(row >= 0 && row + 1 < fListModel->rowCount());
    }
}

// Needs fAlarmRec set. done runs only while the same view is still up; otherwise a failed send is
// reported here and a successful one is not shown.
void TFrameAlarm::Upload(std::shared_ptr<TMemStream> payload,
                         std::function<void(int32_t aid, int64_t dt)> done) {
    const int64_t id = fAlarmRec->fID;
    const uint64_t gen = fViewGen;
    auto result = std::make_shared<std::pair<int32_t, int64_t>>(-1, 0);
    SetUploading(true);
    fCommentTask->Start(
        [id, payload, result, cancel = fCommentTask->CancelFlag()] {
            try {
                TKRVComm comm;
                comm.fNet.cancel = cancel;
                comm.DoUploadAlarmComment(id, *payload, result->first, result->second);
            } catch (const std::exception&) {
                result->first = -1;
            }
        },
        [this, gen, result, done = std::move(done)] {
            SetUploading(false);
            if (gen == fViewGen && fAlarmRec) {
                done(result->first, result->second);
            } else if (result->first == -1) {
                Report(QStringLiteral("コメントを送信できませんでした"));
            }
            emit commentsShown();
            RunPendingComments();
        });
}

// Trims the memo text, packs it and uploads it; text that is empty after trimming sends nothing. A
// false return from BuildTextComment is reported as too long, with kMaxCommentBytes in the
// message.
void TFrameAlarm::CommentSendClick() {
    if (CurrentRow() < 0 || !fAlarmRec || fCommentTask->Running()) return;
    const std::string text = TrimCommentText(Memo1->toPlainText().toStdString());
    if (text.empty()) return;
    auto payload = std::make_shared<TMemStream>();
    if (!BuildTextComment(text, *payload)) {
        Report(QStringLiteral("コメントが長すぎます（%1 バイトまで）").arg(kMaxCommentBytes));
        return;
    }
    // The trimmed text is captured so that the new list entry shows exactly what was sent.
    Upload(payload, [this, text](int32_t aid, int64_t dt) {
        if (aid == -1) {
            // Not sent: nothing is counted and the memo keeps the text.
            Report(QStringLiteral("コメントを送信できませんでした"));
            return;
        }
        Memo1->clear();
        // Sending marks the alarm read and counts the new comment, then the model row and the
        // badge follow the new count.
        fAlarmRec->fiReaded = 1;
        ++fAlarmRec->fiComment;
        fListModel->RowChanged(fAlarmRec->fIndex);
        SetCommentBadge(fAlarmRec->fiComment);
        TAlarmComment1 c = SentComment(aid, dt);
        c.fComment = QString::fromStdString(text);
        flsComment.insert(flsComment.begin(), std::move(c));
        ShowComments();
        SaveMarks();  // the mark now holds the new comment count
    });
}

// bmp is scaled in place, so the caller's image changes too; it is resized only when FitLongerSide
// with kUploadSide gives a different size.
void TFrameAlarm::UploadPhoto(QImage& bmp) {
    if (CurrentRow() < 0 || !fAlarmRec || bmp.isNull() || fCommentTask->Running()) return;
    const TPhotoSize s = FitLongerSide({bmp.width(), bmp.height()}, kUploadSide);
    if (s.w != bmp.width() || s.h != bmp.height()) {
        bmp = bmp.scaled(s.w, s.h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray jpeg;
    {
        // The JPEG is encoded into memory; the buffer closes at the end of this block, before jpeg
        // is copied into the payload.
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        if (!bmp.save(&buf, "JPG")) {
            Report(QStringLiteral("写真を変換できません"));
            return;
        }
    }
    auto payload = std::make_shared<TMemStream>();
    BuildPhotoComment(std::vector<uint8_t>(jpeg.begin(), jpeg.end()), *payload);
    // A copy of the sent picture goes into the list entry, so that it can later be saved from the
    // row's menu.
    Upload(payload, [this, photo = bmp.copy()](int32_t aid, int64_t dt) {
        if (aid == -1) {
            Report(QStringLiteral("写真を送信できませんでした"));
        } else {
            // The read mark stays as it was: the new count makes the alarm unread at the
            // next Sync.
            ++fAlarmRec->fiComment;
            fListModel->RowChanged(fAlarmRec->fIndex);
            TAlarmComment1 c = SentComment(aid, dt);
            c.fbPhoto = true;
            c.fjpg = photo;
            flsComment.insert(flsComment.begin(), std::move(c));
            ShowComments();
        }
        // What the picker does after an upload: the tab counts the comments it lists.
        SetCommentBadge(static_cast<int>(flsComment.size()));
    });
}

void TFrameAlarm::btnWinPhotoClick() {
    if (!fAlarmRec || fCommentTask->Running()) return;
    // No photo library here: the open dialog takes its place.
    if (!fPickPhoto && !OpenDialog1) {
        // Built once and kept; when fPickPhoto is set, it is used instead and no dialog is made.
        OpenDialog1 = new QFileDialog(this);
        OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
        OpenDialog1->setFileMode(QFileDialog::ExistingFile);
        OpenDialog1->setNameFilter(QStringLiteral("Image (*.jpg *.jpeg)"));
    }
    const QString path = fPickPhoto ? fPickPhoto() : RunFileDialog(OpenDialog1);
    if (path.isEmpty()) return;
    QImage img(path);
    if (img.isNull()) {
        Report(QStringLiteral("画像を読み込めません: ") + path);
        return;
    }
    UploadPhoto(img);
}

// Clears any earlier selection, then runs the dialog modally; a cancel or an empty selection gives
// an empty string, which callers treat as no choice.
QString TFrameAlarm::RunFileDialog(QFileDialog* dialog) {
    dialog->selectFile(QString());
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().first();
}

void TFrameAlarm::ksTableView3ItemClick(int row, const QPoint& globalPos) {
    // The menu opens only with fbRight and only on a photo row; the row number goes into the
    // menu's tag property for MenuItem1Click.
    if (!fbRight || row < 0 || static_cast<size_t>(row) >= flsComment.size()) return;
    if (!flsComment[static_cast<size_t>(row)].fbPhoto) return;
    PopupMenu1->setProperty("tag", row);
    PopupMenu1->popup(globalPos);
}

// The tag row is checked again, because flsComment may have been rebuilt since the menu opened.
void TFrameAlarm::MenuItem1Click() {
    bool ok = false;
    const int row = PopupMenu1->property("tag").toInt(&ok);
    if (!ok || row < 0 || static_cast<size_t>(row) >= flsComment.size()) return;
    const QImage photo = flsComment[static_cast<size_t>(row)].fjpg;
    if (!fPickSavePath && !fSaveDialog) {
        fSaveDialog = new QFileDialog(this);
        fSaveDialog->setObjectName(QStringLiteral("fSaveDialog"));
        fSaveDialog->setAcceptMode(QFileDialog::AcceptSave);
        fSaveDialog->setDefaultSuffix(QStringLiteral("jpg"));
        fSaveDialog->setNameFilter(QStringLiteral("JPEG (*.jpg *.JPG)"));
    }
    const QString path = fPickSavePath ? fPickSavePath() : RunFileDialog(fSaveDialog);
    if (path.isEmpty()) return;
    // The format follows the file's extension; the file appears whole or not at all.
    QSaveFile file(path);
    ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        // The writer's format is the lowercased extension, or jpg when there is none: photo.PNG is
        // written as png, and photo as jpg.
        const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
        QImageWriter writer(&file, suffix.isEmpty() ? QByteArray("jpg") : suffix);
        ok = writer.write(photo) && file.commit();
    }
    if (!ok) Report(QStringLiteral("写真を保存できません: ") + path);
}

}  // namespace krv
