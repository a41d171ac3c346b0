// The alarm screen's comment tab: the comment list, text and photo uploads, saving a photo.
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTabWidget>

#include "AlarmItemWidget.h"
#include "CommentPayload.h"
#include "FrameAlarm.h"
#include "Globals.h"
#include "KRVComm.h"

namespace krv {

namespace {

// The comment exchanges are short single requests made while the user waits.
struct TBusyCursor {
    TBusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

void SetBadge(QTabWidget* tabs, QWidget* tab, int n) {
    const int i = tabs->indexOf(tab);
    tabs->setTabText(i,
                     n > 0 ? QStringLiteral("コメント (%1)").arg(n) : QStringLiteral("コメント"));
}

}  // namespace

void TFrameAlarm::ClearComments() {
    flsComment.clear();
}

void TFrameAlarm::DownloadComments(bool force) {
    if (!fAlarmRec) return;
    fCommentBadge = fAlarmRec->fiComment;
    SetBadge(ksTabControl1, ksTabItem0, fCommentBadge);
    ClearComments();
    if (fAlarmRec->fiComment == 0 && !force) {
        ShowComments();
        return;
    }
    std::unique_ptr<TMemStream> reply;
    {
        TBusyCursor busy;
        TKRVComm comm;
        reply = comm.DoDownloadAlarmComment(fAlarmRec->fID);
    }
    if (reply) {
        std::vector<TCommentEntry> entries;
        ParseCommentList(*reply, entries);  // a cut list shows what came
        for (const TCommentEntry& e : entries) flsComment.push_back(TAlarmComment1::FromEntry(e));
    }
    ShowComments();
}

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

void TFrameAlarm::CommentSendClick() {
    QListWidgetItem* item = lbAlarm->currentItem();
    if (!item || !fAlarmRec) return;
    const std::string text = TrimCommentText(Memo1->toPlainText().toStdString());
    if (text.empty()) return;
    TMemStream payload;
    if (!BuildTextComment(text, payload)) {
        Report(QStringLiteral("コメントが長すぎます（%1 バイトまで）").arg(kMaxCommentBytes));
        return;
    }
    int32_t aid = -1;
    int64_t dt = 0;
    {
        TBusyCursor busy;
        TKRVComm comm;
        comm.DoUploadAlarmComment(fAlarmRec->fID, payload, aid, dt);
    }
    if (aid == -1) {
        // Not sent: nothing is counted and the memo keeps the text.
        Report(QStringLiteral("コメントを送信できませんでした"));
        return;
    }
    if (auto* w = ItemWidget(item)) {
        w->SetRead(true);
        w->SetCommentCount(fAlarmRec->fiComment + 1);
    }
    Memo1->clear();
    ++fAlarmRec->fiComment;
    fCommentBadge = fAlarmRec->fiComment;
    SetBadge(ksTabControl1, ksTabItem0, fCommentBadge);
    TAlarmComment1 c;
    c.faid2 = aid;
    c.fdt = static_cast<uint32_t>(dt);
    c.fuser = QString::fromStdString(gUser.Get());
    c.fComment = QString::fromStdString(text);
    flsComment.insert(flsComment.begin(), std::move(c));
    ShowComments();
    SaveMarks();  // the mark now holds the new comment count
}

void TFrameAlarm::UploadPhoto(QImage& bmp) {
    QListWidgetItem* item = lbAlarm->currentItem();
    if (!item || !fAlarmRec || bmp.isNull()) return;
    const TPhotoSize s = FitLongerSide({bmp.width(), bmp.height()}, kUploadSide);
    if (s.w != bmp.width() || s.h != bmp.height()) {
        bmp = bmp.scaled(s.w, s.h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QByteArray jpeg;
    {
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        if (!bmp.save(&buf, "JPG")) {
            Report(QStringLiteral("写真を変換できません"));
            return;
        }
    }
    TMemStream payload;
    BuildPhotoComment(std::vector<uint8_t>(jpeg.begin(), jpeg.end()), payload);
    int32_t aid = -1;
    int64_t dt = 0;
    {
        TBusyCursor busy;
        TKRVComm comm;
        comm.DoUploadAlarmComment(fAlarmRec->fID, payload, aid, dt);
    }
    if (aid == -1) {
        Report(QStringLiteral("写真を送信できませんでした"));
        return;
    }
    // The read mark stays as it was: the new count makes the alarm unread at the next Sync.
    ++fAlarmRec->fiComment;
    if (auto* w = ItemWidget(item)) w->SetCommentCount(fAlarmRec->fiComment);
    TAlarmComment1 c;
    c.faid2 = aid;
    c.fdt = static_cast<uint32_t>(dt);
    c.fuser = QString::fromStdString(gUser.Get());
    c.fbPhoto = true;
    c.fjpg = bmp.copy();
    flsComment.insert(flsComment.begin(), std::move(c));
    ShowComments();
}

void TFrameAlarm::btnWinPhotoClick() {
    if (!fAlarmRec) return;
    const QString path = fPickPhoto
                             ? fPickPhoto()
                             : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                            QStringLiteral("Image (*.jpg *.jpeg)"));
    if (path.isEmpty()) return;
    QImage img(path);
    if (img.isNull()) {
        Report(path + QStringLiteral(": the image cannot be read"));
        return;
    }
    UploadPhoto(img);
    fCommentBadge = static_cast<int>(flsComment.size());
    SetBadge(ksTabControl1, ksTabItem0, fCommentBadge);
}

void TFrameAlarm::ksTableView3ItemClick(int row, const QPoint& globalPos) {
    if (!fbRight || row < 0 || static_cast<size_t>(row) >= flsComment.size()) return;
    if (!flsComment[static_cast<size_t>(row)].fbPhoto) return;
    fPopupRow = row;
    PopupMenu1->setProperty("tag", row);
    PopupMenu1->popup(globalPos);
}

void TFrameAlarm::MenuItem1Click() {
    const int row = fPopupRow;
    if (row < 0 || static_cast<size_t>(row) >= flsComment.size()) return;
    const QImage photo = flsComment[static_cast<size_t>(row)].fjpg;
    QString path;
    if (fPickSavePath) {
        path = fPickSavePath();
    } else {
        QFileDialog dlg(this);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("jpg"));
        dlg.setNameFilter(QStringLiteral("JPEG(*.jpg *.JPG)"));
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
            path = dlg.selectedFiles().first();
        }
    }
    if (path.isEmpty()) return;
    // The format follows the file's extension; the file appears whole or not at all.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
        QImageWriter writer(&file, suffix.isEmpty() ? QByteArray("jpg") : suffix);
        ok = writer.write(photo) && file.commit();
    }
    if (!ok) Report(path + QStringLiteral(": the photo cannot be saved"));
}

}  // namespace krv
