// The alarm screen: construction, the list, the detail page, the badge and the Sync.
#include "FrameAlarm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMediaPlayer>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "AlarmBadge.h"
#include "AlarmDelegate.h"
#include "AlarmIcons.h"
#include "AlarmListModel.h"
#include "AlarmTask.h"
#include "AlarmTexts.h"
#include "BadgeTabWidget.h"
#include "FileCache.h"
#include "Globals.h"
#include "IconRecolor.h"

namespace krv {

namespace {

constexpr int kDirtyBadge = -99;
constexpr int kPullDistance = 80;

QToolButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

QWidget* Page(QTabWidget* tabs, const char* name, const QString& title) {
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(name));
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    tabs->addTab(w, title);
    return w;
}

// A tab's icon: the picture as it is on the white selected tab, in white on the others.
QIcon TabIcon(const QImage& picture) {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(RecolorIcon(picture, Qt::white)), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap::fromImage(picture), QIcon::Normal, QIcon::On);
    return icon;
}

}  // namespace

TFrameAlarm::TFrameAlarm(QWidget* parent)
    : QWidget(parent),
      fAlarm(std::make_unique<TAlarmDB>()),
      fSyncTask(std::make_unique<TAlarmTask>()),
      fFetchTask(std::make_unique<TAlarmTask>()),
      fCommentTask(std::make_unique<TAlarmTask>()) {
    setObjectName(QStringLiteral("TFrameAlarm1"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    TabControl1 = new QTabWidget(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setDocumentMode(true);
    TabControl1->tabBar()->hide();
    outer->addWidget(TabControl1);
    TabItem1 = Page(TabControl1, "TabItem1", QStringLiteral("List"));
    TabItem2 = Page(TabControl1, "TabItem2", QStringLiteral("Detail"));
    TabItem3 = Page(TabControl1, "TabItem3", QStringLiteral("Document"));
    BuildList();
    BuildDetail();
    BuildDocument();
    TabControl1->setCurrentWidget(TabItem1);
}

TFrameAlarm::~TFrameAlarm() {
    // The workers write into this screen: they end before anything else goes.
    fSyncTask.reset();
    fFetchTask.reset();
    fCommentTask.reset();
    delete fBadge.data();
    // The player goes before the pane whose sink it feeds.
    delete fplayer;
    fplayer = nullptr;
}

void TFrameAlarm::BuildList() {
    Layout1 = new QWidget(TabItem1);
    Layout1->setObjectName(QStringLiteral("Layout1"));
    auto* top = new QHBoxLayout(Layout1);
    top->setContentsMargins(4, 2, 4, 2);
    edtFilter = new QLineEdit(Layout1);
    edtFilter->setObjectName(QStringLiteral("edtFilter"));
    edtFilter->setPlaceholderText(QStringLiteral("Filter"));
    edtFilter->setClearButtonEnabled(true);
    ckActive = new QCheckBox(QStringLiteral("発生中"), Layout1);
    ckActive->setObjectName(QStringLiteral("ckActive"));
    ckUnAck = new QCheckBox(QStringLiteral("未読"), Layout1);
    ckUnAck->setObjectName(QStringLiteral("ckUnAck"));
    btnRefresh = Button(Layout1, "btnRefresh", QStringLiteral("Refresh"));
    SkinFMXButton1 = Button(Layout1, "SkinFMXButton1", QStringLiteral("…"));
    top->addWidget(edtFilter, 1);
    top->addWidget(ckActive);
    top->addWidget(ckUnAck);
    top->addWidget(btnRefresh);
    top->addWidget(SkinFMXButton1);
    TabItem1->layout()->addWidget(Layout1);

    lbRefresh = new QLabel(TabItem1);
    lbRefresh->setObjectName(QStringLiteral("lbRefresh"));
    lbRefresh->setAlignment(Qt::AlignCenter);
    lbRefresh->hide();
    TabItem1->layout()->addWidget(lbRefresh);

    lbSyncError = new QLabel(TabItem1);
    lbSyncError->setObjectName(QStringLiteral("lbSyncError"));
    lbSyncError->setAlignment(Qt::AlignCenter);
    lbSyncError->setTextFormat(Qt::PlainText);
    lbSyncError->setStyleSheet(
        QStringLiteral("QLabel { background: #FFF4CE; color: #8A1F11; padding: 4px; }"));
    lbSyncError->hide();
    TabItem1->layout()->addWidget(lbSyncError);

    // A model with a painting delegate: thousands of alarms cost no widget each.
    fListModel = new TAlarmListModel(this);
    fListDelegate = new TAlarmDelegate(*fListModel, this);
    lbAlarm = new QListView(TabItem1);
    lbAlarm->setObjectName(QStringLiteral("lbAlarm"));
    lbAlarm->setUniformItemSizes(true);
    lbAlarm->setSelectionMode(QAbstractItemView::SingleSelection);
    lbAlarm->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbAlarm->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    lbAlarm->setModel(fListModel);
    lbAlarm->setItemDelegate(fListDelegate);
    fListViewport = lbAlarm->viewport();
    fListViewport->installEventFilter(this);
    static_cast<QVBoxLayout*>(TabItem1->layout())->addWidget(lbAlarm, 1);

    Panel4 = new QFrame(TabItem1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* bottom = new QHBoxLayout(Panel4);
    bottom->setContentsMargins(4, 2, 4, 2);
    SpeedButton1 = Button(Panel4, "SpeedButton1", QStringLiteral("全て既読に"));
    bottom->addWidget(SpeedButton1);
    bottom->addStretch(1);
    TabItem1->layout()->addWidget(Panel4);

    connect(edtFilter, &QLineEdit::textChanged, this, [this] { edtFilterTyping(); });
    connect(ckActive, &QCheckBox::toggled, this, [this] { ckUnAckChange(); });
    connect(ckUnAck, &QCheckBox::toggled, this, [this] { ckUnAckChange(); });
    connect(lbAlarm, &QListView::clicked, this,
            [this](const QModelIndex& index) { lbAlarmClickItem(index); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SkinFMXButton1, &QToolButton::clicked, this, [this] { SkinFMXButton1Click(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { Refresh(); });
}

void TFrameAlarm::BuildDetail() {
    Panel1 = new QFrame(TabItem2);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 2, 4, 2);
    SBHome = Button(Panel1, "SBHome", QStringLiteral("一覧へ"));
    SbJump = Button(Panel1, "SbJump", QStringLiteral("関連画面"));
    SBPdf = Button(Panel1, "SBPdf", QStringLiteral("資料"));
    SbPrev = Button(Panel1, "SbPrev", QStringLiteral("前のアラーム"));
    SbNext = Button(Panel1, "SbNext", QStringLiteral("次のアラーム"));
    btnWinPhoto = Button(Panel1, "btnWinPhoto", QStringLiteral("写真"));
    for (QWidget* w : {SBHome, SbJump, SBPdf}) bar->addWidget(w);
    bar->addStretch(1);
    for (QWidget* w : {SbPrev, SbNext, btnWinPhoto}) bar->addWidget(w);
    btnWinPhoto->hide();
    TabItem2->layout()->addWidget(Panel1);

    lbDocError = new QLabel(TabItem2);
    lbDocError->setObjectName(QStringLiteral("lbDocError"));
    lbDocError->setAlignment(Qt::AlignCenter);
    lbDocError->setTextFormat(Qt::PlainText);
    lbDocError->setWordWrap(true);
    lbDocError->setStyleSheet(
        QStringLiteral("QLabel { background: #FFF4CE; color: #8A1F11; padding: 4px; }"));
    lbDocError->hide();
    TabItem2->layout()->addWidget(lbDocError);

    ksTabControl1 = new TBadgeTabWidget(TabItem2);
    ksTabControl1->setObjectName(QStringLiteral("ksTabControl1"));
    ksTabControl1->setStyleSheet(
        QStringLiteral("QTabBar::tab { background: #202020; color: white; padding: 6px 18px; }"
                       "QTabBar::tab:selected { background: white; color: black; }"));
    ksTabItem1 = Page(ksTabControl1, "ksTabItem1", QStringLiteral("アラーム"));
    ksTabItem0 = Page(ksTabControl1, "ksTabItem0", QStringLiteral("コメント"));
    ksTabControl1->setTabIcon(0, TabIcon(AlarmTabPicture()));
    ksTabControl1->setTabIcon(1, TabIcon(CommentTabPicture()));
    static_cast<QVBoxLayout*>(TabItem2->layout())->addWidget(ksTabControl1, 1);

    ksTableView2 = new QListWidget(ksTabItem1);
    ksTableView2->setObjectName(QStringLiteral("ksTableView2"));
    ksTableView2->setSelectionMode(QAbstractItemView::NoSelection);
    static_cast<QVBoxLayout*>(ksTabItem1->layout())->addWidget(ksTableView2, 1);

    lbCommentError = new QLabel(ksTabItem0);
    lbCommentError->setObjectName(QStringLiteral("lbCommentError"));
    lbCommentError->setAlignment(Qt::AlignCenter);
    lbCommentError->setStyleSheet(
        QStringLiteral("QLabel { background: #FFF4CE; color: #8A1F11; padding: 4px; }"));
    lbCommentError->hide();
    ksTabItem0->layout()->addWidget(lbCommentError);

    ksTableView3 = new QListWidget(ksTabItem0);
    ksTableView3->setObjectName(QStringLiteral("ksTableView3"));
    ksTableView3->setSelectionMode(QAbstractItemView::NoSelection);
    ksTableView3->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    fCommentViewport = ksTableView3->viewport();
    fCommentViewport->installEventFilter(this);
    static_cast<QVBoxLayout*>(ksTabItem0->layout())->addWidget(ksTableView3, 1);
    Panel3 = new QFrame(ksTabItem0);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* send = new QHBoxLayout(Panel3);
    send->setContentsMargins(4, 2, 4, 2);
    Memo1 = new QPlainTextEdit(Panel3);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFixedHeight(60);
    CommentSend = Button(Panel3, "コメント送信", QStringLiteral("送信"));
    send->addWidget(Memo1, 1);
    send->addWidget(CommentSend);
    ksTabItem0->layout()->addWidget(Panel3);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuItem1 = PopupMenu1->addAction(QStringLiteral("Save"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));

    connect(SBHome, &QToolButton::clicked, this, [this] { SBHomeClick(); });
    connect(SbPrev, &QToolButton::clicked, this, [this] { SbPrevClick(); });
    connect(SbNext, &QToolButton::clicked, this, [this] { SbNextClick(); });
    connect(SbJump, &QToolButton::clicked, this, [this] { SbJumpClick(); });
    connect(SBPdf, &QToolButton::clicked, this, [this] { SBPdfClick(); });
    connect(btnWinPhoto, &QToolButton::clicked, this, [this] { btnWinPhotoClick(); });
    connect(CommentSend, &QToolButton::clicked, this, [this] { CommentSendClick(); });
    connect(MenuItem1, &QAction::triggered, this, [this] { MenuItem1Click(); });
    // The photo button only on the comment tab.
    connect(ksTabControl1, &QTabWidget::currentChanged, this,
            [this](int index) { btnWinPhoto->setVisible(index == 1); });
}

void TFrameAlarm::Report(const QString& text) {
    if (fMessage) {
        fMessage(text);
    } else {
        QMessageBox::warning(this, QStringLiteral("KRVViewer"), text);
    }
}

// --- Sync --------------------------------------------------------------------------------

bool TFrameAlarm::Syncing() const {
    return fSyncTask->Running();
}

void TFrameAlarm::StartSync(std::function<void()> after) {
    fAfterSync.push_back(std::move(after));
    if (fSyncTask->Running()) {
        // The list asked for now may differ (a new login): it runs once this one ends,
        // and every caller's follow-up runs after it.
        fSyncAgain = true;
        return;
    }
    lbAlarm->setEnabled(false);
    SpeedButton1->setEnabled(false);
    btnRefresh->setEnabled(false);
    const std::vector<int32_t> regions = fRegs;
    const std::string folder = fDirAlarmRoot;
    fSyncTask->Start(
        [this, regions, folder, cancel = fSyncTask->CancelFlag()] {
            auto db = std::make_unique<TAlarmDB>();
            try {
                db->Sync(regions, folder, cancel);
            } catch (const std::exception&) {
                db = std::make_unique<TAlarmDB>();
                db->fError = kNoAlarmReply;
            }
            fSynced = std::move(db);
        },
        [this] { SyncDone(std::move(fSynced)); });
}

void TFrameAlarm::SyncDone(std::unique_ptr<TAlarmDB> db) {
    if (fSyncAgain) {
        fSyncAgain = false;
        StartSync([] {});
        return;
    }
    // Only a new store holds a received list (Sync of a new store keeps none otherwise).
    fLastSyncOk = db && db->fbValid;
    if (fLastSyncOk) {
        // The detail and document pages showed records of the old store.
        if (TabControl1->currentWidget() != TabItem1) {
            StopPlayer();
            TabControl1->setCurrentWidget(TabItem1);
        }
        fAlarmRec = nullptr;
        ++fViewGen;
        ClearComments();
        fListModel->Clear();  // its rows point into the old store
        fAlarm = std::move(db);
        ShowSyncError({});
        ShowList();
    } else {
        // No news is not an empty list: the last rows and the badge stay, and say why.
        const std::string why = db && !db->fError.empty() ? db->fError : kNoAlarmReply;
        ShowSyncError(QString::fromStdString(why));
        if (fDirtyCleared) fbAlarmDirty = true;  // the notified alarms are still unseen
    }
    fDirtyCleared = false;
    lbAlarm->setEnabled(true);
    SpeedButton1->setEnabled(true);
    btnRefresh->setEnabled(true);
    RepaintBadge();
    const auto afters = std::move(fAfterSync);
    fAfterSync.clear();
    for (const auto& after : afters) {
        if (after) after();
    }
    emit listLoaded();
}

void TFrameAlarm::ShowSyncError(const QString& text) {
    lbSyncError->setText(text);
    lbSyncError->setVisible(!text.isEmpty());
}

// --- the operations ----------------------------------------------------------------------

void TFrameAlarm::Init(QAbstractButton* button, TFileListCallback callback) {
    fCallback = std::move(callback);
    if (fAlarmButton != button) {
        delete fBadge.data();
        fBadge = nullptr;
        fAlarmButton = button;
    }
    const QSignalBlocker b1(ckUnAck), b2(ckActive);
    ckUnAck->setChecked(false);
    ckActive->setChecked(false);
    if (fAlarmButton) {
        if (!fBadge) {
            // The button shows the alarm tab's icon in its own text colour.
            fBadge = new TAlarmBadge(
                fAlarmButton, [this] { return BadgeCount(); },
                [this] {
                    return ksTabControl1->tabIcon(0)
                        .pixmap(64, 64, QIcon::Normal, QIcon::On)
                        .toImage();
                });
        }
        fAlarmButton->setText(QString());
        fAlarmButton->setMinimumSize(44, 36);
        fAlarmButton->setEnabled(false);
    }
    fDirAlarmRoot = DocumentsDir() + "/KRVViewer/Alarm";
    fDirFileCache = CacheDir();
    MakeDirs(fDirAlarmRoot);
    MakeDirs(fDirFileCache);
    StopPlayer();
    TabControl1->setCurrentWidget(TabItem1);
    fAlarmRec = nullptr;
    ++fViewGen;
    ClearComments();
    fListModel->Clear();
    fAlarm = std::make_unique<TAlarmDB>();  // another login: the last list is not its own
    fDirtyCleared = false;
    ShowSyncError({});
    ShowList();
    RepaintBadge();
    StartSync([this] {
        if (fAlarmButton) fAlarmButton->setEnabled(true);
    });
}

void TFrameAlarm::Load(const std::string& cmd) {
    if (cmd.compare(0, 4, "LIST") != 0) return;
    if (fDirAlarmRoot.empty()) {  // before the first Init
        fDirAlarmRoot = DocumentsDir() + "/KRVViewer/Alarm";
        MakeDirs(fDirAlarmRoot);
    }
    fDirtyCleared = fDirtyCleared || fbAlarmDirty;
    fbAlarmDirty = false;  // a notification from here on marks the badge again
    StopPlayer();
    TabControl1->setCurrentWidget(TabItem1);
    StartSync([] {});
    RepaintBadge();
}

void TFrameAlarm::Refresh() {
    if (Syncing()) return;
    fDirtyCleared = fDirtyCleared || fbAlarmDirty;
    fbAlarmDirty = false;
    lbRefresh->setText(QStringLiteral("Loading"));
    lbRefresh->show();
    StartSync([this] {
        if (!fLastSyncOk) {  // lbSyncError says why
            lbRefresh->hide();
            return;
        }
        lbRefresh->setText(QStringLiteral("Refresh Success"));
        lbRefresh->show();
        QTimer::singleShot(600, lbRefresh, [this] {
            if (!Syncing()) lbRefresh->hide();
        });
    });
    RepaintBadge();
}

void TFrameAlarm::SetAlarmDirty() {
    fbAlarmDirty = true;
    RepaintBadge();
}

int TFrameAlarm::BadgeCount() const {
    if (fbAlarmDirty) return kDirtyBadge;
    return fAlarm ? fAlarm->UnreadCount() : 0;
}

void TFrameAlarm::RepaintBadge() {
    if (fBadge) fBadge->update();
    if (fAlarmButton) fAlarmButton->update();
}

void TFrameAlarm::SaveMarks() {
    if (!fAlarm || !fAlarm->fbValid || Syncing()) return;
    if (!fAlarm->SaveMR(fDirAlarmRoot)) {
        Report(QStringLiteral("既読の記録を保存できません: ") +
               QString::fromStdString(TAlarmDB::MarkFile(fDirAlarmRoot)));
    }
}

int TFrameAlarm::CurrentRow() const {
    const QModelIndex i = lbAlarm->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TFrameAlarm::SelectRow(int row) {
    lbAlarm->setCurrentIndex(fListModel->index(row));
}

void TFrameAlarm::ShowList() {
    ClearComments();
    fListModel->Show(fAlarm.get(), ckActive->isChecked(), ckUnAck->isChecked(),
                     edtFilter->text().toStdString());
}

void TFrameAlarm::ShowView() {
    const int row = CurrentRow();
    TAlarmRec1* rec = fListModel->Record(row);
    if (!rec) return;
    fAlarmRec = rec;
    ++fViewGen;
    rec->fiReaded = 1;
    fListModel->RowChanged(row);
    ksTableView2->clear();
    for (const std::string& line : AlarmDetailRows(*rec)) {
        auto* item = new QListWidgetItem(QString::fromStdString(line), ksTableView2);
        item->setSizeHint(QSize(0, 30));
    }
    SbPrev->setEnabled(row > 0);
    SbNext->setEnabled(row + 1 < fListModel->rowCount());
    SbJump->setEnabled(!rec->fJump.empty());
    // One document fetch at a time: the button waits for a running one.
    SBPdf->setEnabled(!rec->fpdf.empty() && !fFetchTask->Running());
    lbDocError->hide();
    TabControl1->setCurrentWidget(TabItem2);
    ksTabControl1->setCurrentWidget(ksTabItem1);
    DownloadComments(false);
    SaveMarks();
    RepaintBadge();
}

void TFrameAlarm::edtFilterTyping() {
    ShowList();
}

void TFrameAlarm::ckUnAckChange() {
    ShowList();
}

void TFrameAlarm::lbAlarmClickItem(const QModelIndex& index) {
    if (Syncing() || !index.isValid() || fbPulled) return;
    SelectRow(index.row());
    ShowView();
}

void TFrameAlarm::SpeedButton1Click() {
    if (Syncing()) return;
    for (auto& r : fAlarm->fList) r->fiReaded = 1;
    ShowList();
    SaveMarks();
    Panel4->hide();
    RepaintBadge();
}

void TFrameAlarm::SkinFMXButton1Click() {
    Panel4->setVisible(!Panel4->isVisible());
}

void TFrameAlarm::SBHomeClick() {
    TabControl1->setCurrentWidget(TabItem1);
    StopPlayer();
    ++fViewGen;
    ClearComments();
}

void TFrameAlarm::SbPrevClick() {
    const int row = CurrentRow();
    if (row <= 0) return;
    SelectRow(row - 1);
    ClearComments();
    ShowView();
}

void TFrameAlarm::SbNextClick() {
    const int row = CurrentRow();
    if (row < 0 || row + 1 >= fListModel->rowCount()) return;
    SelectRow(row + 1);
    ClearComments();
    ShowView();
}

void TFrameAlarm::SbJumpClick() {
    if (!fCallback || !fAlarmRec || fAlarmRec->fJump.empty()) return;
    const std::string jump = fAlarmRec->fJump;  // the callback may replace the store
    fCallback(this, jump, true);
}

// The list's pull-down gesture and the comment table's mouse buttons.
bool TFrameAlarm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fListViewport) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* me = static_cast<QMouseEvent*>(event);
            fbPulled = false;
            fPullStartY = lbAlarm->verticalScrollBar()->value() == 0
                              ? static_cast<int>(me->position().y())
                              : -1;
        } else if (event->type() == QEvent::MouseMove && fPullStartY >= 0) {
            const auto* me = static_cast<QMouseEvent*>(event);
            const double pulled = me->position().y() - fPullStartY;
            if (pulled >= kPullDistance) {
                fPullStartY = -1;
                fbPulled = true;
                Refresh();
                return true;
            }
            if (pulled >= QApplication::startDragDistance()) fbPulled = true;  // not a click
            if (pulled > 0 && !Syncing()) {  // the panel's caption while it is pulled
                lbRefresh->setText(QStringLiteral("Refresh"));
                lbRefresh->show();
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Let go before the refresh distance: the panel goes back.
            if (fPullStartY >= 0 && !Syncing()) lbRefresh->hide();
            fPullStartY = -1;
        }
    } else if (watched == fCommentViewport) {
        if (event->type() == QEvent::MouseButtonPress) {
            fbRight = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* me = static_cast<QMouseEvent*>(event);
            const QModelIndex index = ksTableView3->indexAt(me->position().toPoint());
            if (index.isValid()) ksTableView3ItemClick(index.row(), me->globalPosition().toPoint());
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace krv
