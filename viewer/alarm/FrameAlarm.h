#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AlarmComment.h"
#include "AlarmDB.h"
#include "DocumentCommand.h"

class QAudioOutput;
class QCheckBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QListWidgetItem;
class QModelIndex;
class QMediaPlayer;
class QMenu;
class QAction;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace krv {

class TAlarmBadge;
class TBadgeTabWidget;
class TAlarmTask;
class TAlarmDelegate;
class TAlarmListModel;
class TPdfView;
class TVideoPane;

// The alarm screen: the list with its filters and read marks, the detail page with the
// comments, the document page, and the unread badge on the main form's alarm button.
// Every Sync runs on a worker into a new store that is swapped in on this thread when it
// holds a received list (otherwise the last list stays and the page says why); the list
// waits meanwhile, and the detail page never keeps a record of a replaced store.
class TFrameAlarm : public QWidget {
    Q_OBJECT
public:
    explicit TFrameAlarm(QWidget* parent = nullptr);
    ~TFrameAlarm() override;

    // After each login (fRegs set before): attaches the badge to the button, makes the
    // folders and loads the list.
    void Init(QAbstractButton* button, TFileListCallback callback);
    // "LIST..." (case-sensitive) reloads the list and shows it; anything else does nothing.
    void Load(const std::string& cmd);
    void SetAlarmDirty();
    void ShowList();
    void ShowView();
    // The pull-down refresh: reloads the list, then "Refresh Success" for 600 ms.
    void Refresh();

    // Comments (the detail page's comment tab).
    void DownloadComments(bool force);
    void ShowComments();
    void ClearComments();
    // Scales bmp in place (at most 1280 on its longer side) and uploads it as a photo.
    void UploadPhoto(QImage& bmp);

    // The badge: unread records, -99 while a notification is pending.
    int BadgeCount() const;
    bool Syncing() const;
    // A comment list or upload is on its way.
    bool CommentsBusy() const;
    const TAlarmDB* Store() const { return fAlarm.get(); }
    // The document page's player; made with the first document that is no PDF.
    QMediaPlayer* DocumentPlayer() const { return fplayer; }
    const TAlarmRec1* Shown() const { return fAlarmRec; }
    // The comment tab's badge number.
    int CommentBadge() const;
    const std::vector<TAlarmComment1>& Comments() const { return flsComment; }
    const std::string& AlarmDir() const { return fDirAlarmRoot; }

    std::vector<int32_t> fRegs;
    // Where the user picks a photo and a place to save one; unset shows file dialogs.
    std::function<QString()> fPickPhoto;
    std::function<QString()> fPickSavePath;
    // Reports a failure to the user; unset shows a message box.
    std::function<void(const QString&)> fMessage;

signals:
    // A Sync ended: its list shown, or the last list kept and the failure shown.
    void listLoaded();
    // A document was fetched and shown (or not: path empty).
    void documentShown(const QString& path);
    // A comment exchange ended and the comment tab shows its outcome.
    void commentsShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildList();
    void BuildDetail();
    void BuildDocument();
    void StartSync(std::function<void()> after);
    void SyncDone(std::unique_ptr<TAlarmDB> db);
    void RepaintBadge();
    void SaveMarks();
    // Sends a comment payload on the comment worker; done runs here with the new number
    // (-1: no reply) and time, only while the same alarm is still shown.
    void Upload(std::shared_ptr<TMemStream> payload,
                std::function<void(int32_t aid, int64_t dt)> done);
    void SetUploading(bool on);
    // A comment list asked for while another exchange ran: its turn now.
    void RunPendingComments();
    void SetCommentBadge(int n);
    void Report(const QString& text);
    // The selected row of lbAlarm (-1: none).
    int CurrentRow() const;
    void SelectRow(int row);
    // Why the last Sync brought no list, on the list page until one does ("" hides it).
    void ShowSyncError(const QString& text);

    void edtFilterTyping();
    void ckUnAckChange();
    void lbAlarmClickItem(const QModelIndex& index);
    void SpeedButton1Click();
    void SkinFMXButton1Click();
    void SBHomeClick();
    void SbPrevClick();
    void SbNextClick();
    void SbJumpClick();
    void SBPdfClick();
    void ShowDocumentFile(const std::string& local);
    // On the detail page, until another alarm or document is asked for.
    void ShowDocumentError(const QString& text);
    void ShowPlayerError(const QString& text);
    void Button3Click();
    void StopPlayer();
    void CommentSendClick();
    void btnWinPhotoClick();
    void ksTableView3ItemClick(int row, const QPoint& globalPos);
    void MenuItem1Click();
    // Runs a file dialog with its file name cleared; "" when the user cancels.
    static QString RunFileDialog(QFileDialog* dialog);

    // Components.
    QTabWidget* TabControl1 = nullptr;
    QWidget* TabItem1 = nullptr;
    QWidget* TabItem2 = nullptr;
    QWidget* TabItem3 = nullptr;
    QWidget* Layout1 = nullptr;
    QLineEdit* edtFilter = nullptr;
    QCheckBox* ckActive = nullptr;
    QCheckBox* ckUnAck = nullptr;
    QToolButton* SkinFMXButton1 = nullptr;
    QToolButton* btnRefresh = nullptr;
    QLabel* lbRefresh = nullptr;
    // Why the last Sync brought no list; hidden after one that did.
    QLabel* lbSyncError = nullptr;
    QListView* lbAlarm = nullptr;
    TAlarmListModel* fListModel = nullptr;
    TAlarmDelegate* fListDelegate = nullptr;
    QFrame* Panel4 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QFrame* Panel1 = nullptr;
    QToolButton* SBHome = nullptr;
    QToolButton* SbJump = nullptr;
    QToolButton* SBPdf = nullptr;
    QToolButton* SbPrev = nullptr;
    QToolButton* SbNext = nullptr;
    QToolButton* btnWinPhoto = nullptr;
    TBadgeTabWidget* ksTabControl1 = nullptr;
    QWidget* ksTabItem1 = nullptr;
    QWidget* ksTabItem0 = nullptr;
    QListWidget* ksTableView2 = nullptr;
    QListWidget* ksTableView3 = nullptr;
    // The filtered viewports, kept so that the filter never asks a list that may be dying.
    QWidget* fListViewport = nullptr;
    QWidget* fCommentViewport = nullptr;
    // A comment list that could not be loaded says so here.
    QLabel* lbCommentError = nullptr;
    // A document that could not be fetched or shown says so on the detail page.
    QLabel* lbDocError = nullptr;
    QFrame* Panel3 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* CommentSend = nullptr;  // "コメント送信"
    QFrame* Panel2 = nullptr;
    QToolButton* Button3 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* MenuItem1 = nullptr;
    // Where a photo is picked and where one is saved; made on first use.
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* fSaveDialog = nullptr;

    TPdfView* fWebBrowser1 = nullptr;      // PDF documents
    TVideoPane* fPlayerControl = nullptr;  // painted frames: no native child window
    QMediaPlayer* fplayer = nullptr;
    QAudioOutput* fAudio = nullptr;
    QString fPlayerName;  // the file name of the player's document

    std::unique_ptr<TAlarmDB> fAlarm;
    TAlarmRec1* fAlarmRec = nullptr;
    std::vector<TAlarmComment1> flsComment;
    std::string fDirAlarmRoot;
    std::string fDirFileCache;
    QPointer<QAbstractButton> fAlarmButton;  // not owned
    // A child of the button, which may go first; removed with this screen.
    QPointer<TAlarmBadge> fBadge;
    TFileListCallback fCallback;
    bool fbAlarmDirty = false;
    bool fbRight = false;
    int fPullStartY = -1;
    bool fbPulled = false;  // the press became a pull of the list

    // The worker of Sync and the one of document fetches; a Sync asked for while one runs
    // waits for it and runs next.
    std::unique_ptr<TAlarmTask> fSyncTask;
    std::unique_ptr<TAlarmTask> fFetchTask;
    // The comment exchanges: one at a time; a list asked for meanwhile runs next.
    std::unique_ptr<TAlarmTask> fCommentTask;
    bool fCommentsAgain = false;
    bool fCommentsAgainForce = false;
    // Raised whenever the detail page shows another alarm or the store is replaced, so
    // a comment reply for what was shown before is dropped.
    uint64_t fViewGen = 0;
    bool fSyncAgain = false;
    bool fLastSyncOk = false;  // the last Sync received a list
    // Load or a refresh cleared a pending notification's dot: it comes back when that
    // Sync brings no list.
    bool fDirtyCleared = false;
    std::vector<std::function<void()>> fAfterSync;
    std::unique_ptr<TAlarmDB> fSynced;  // written by the worker before it ends
    std::string fFetched;               // written by the fetch worker before it ends
};

}  // namespace krv
