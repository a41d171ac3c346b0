/*
 * Builds the drawer's menu widget: a top bar with back button, title and done button, a list of
 * rows with an error label above it, and a bottom bar with the orientation and logout buttons.
 * Load takes a menu model, publishes fNotify in gJumpNotify and shows the root. SetTree rebuilds
 * the list for fPath, either at once from the model's rows or, for a server folder, by starting a
 * listing whose callback ShowListing adds the rows later. fRows is kept parallel to the list's
 * items, so a clicked row's index picks the TMenuRow that ClickRow either descends into or turns
 * into a command for fNotify. The orientation button cycles fDirection through three modes and
 * saves it when fIniPath is set.
 */
#include "FrameMenu.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

#include "FolderLister.h"
#include "KRVApplication.h"
#include "KRVComm.h"
#include "ViewerIcons.h"
#include "ViewerMutex.h"
#include "ViewerSettings.h"

namespace krv {

namespace {

// Item roles for the row's tag and its plain caption, kept apart from the shown text, which
// folders extend with an arrow and image rows leave unset.
constexpr int kTagRole = Qt::UserRole;
constexpr int kCaptionRole = Qt::UserRole + 1;

// The menu that published gJumpNotify last; its destruction withdraws it.
const TFrameMenu* gJumpOwner = nullptr;

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QToolButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    return b;
}

// Row icons in the desktop's theme (or the bundled set), in their own colours.
QIcon RowIcon(int icon) {
    // Any icon value other than the four listed gets the document icon.
    switch (icon) {
        case miFolder:
            return ViewerIcon(TViewerIcon::Folder);
        case miPdfFile:
            return ViewerIcon(TViewerIcon::PdfFile);
        case miImageFile:
            return ViewerIcon(TViewerIcon::ImageFile);
        case miExcelFile:
            return ViewerIcon(TViewerIcon::SpreadsheetFile);
        default:
            return ViewerIcon(TViewerIcon::Document);
    }
}

// The orientation modes' pictures: 0 automatic (landscape), 1 portrait, 2 any.
QIcon DirectionIcon(int mode) {
    // A mode outside 0..2 gets an empty icon.
    switch (mode) {
        case 0:
            return ViewerIcon(TViewerIcon::OrientationLandscape);
        case 1:
            return ViewerIcon(TViewerIcon::OrientationPortrait);
        case 2:
            return ViewerIcon(TViewerIcon::OrientationAny);
        default:
            return {};
    }
}

// Buttons a finger can hit.
constexpr int kTouchSize = 40;

}  // namespace

TFrameMenu::TFrameMenu(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameMenu"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(4, 2, 4, 2);
    sbBack = Button(Panel1, "sbBack", {});
    sbBack->setIcon(ViewerIcon(TViewerIcon::Back));
    sbBack->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    Label1 = new QLabel(QStringLiteral("MENU"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(false);
    sbEnd = Button(Panel1, "sbEnd", QStringLiteral("完了"));
    top->addWidget(sbBack);
    top->addWidget(Label1, 1);
    top->addWidget(sbEnd);
    lay->addWidget(Panel1);

    ksTableView1 = new QListWidget(this);
    ksTableView1->setObjectName(QStringLiteral("ksTableView1"));
    QFont f = ksTableView1->font();
    f.setPixelSize(13);
    ksTableView1->setFont(f);
    ksTableView1->setIconSize(QSize(32, 32));
    lbListError = new QLabel(this);
    lbListError->setObjectName(QStringLiteral("lbListError"));
    lbListError->setWordWrap(true);
    lbListError->setMargin(8);
    // Hidden until ShowListing reports a folder that could not be listed; SetTree and Clear hide
    // it again.
    lbListError->hide();
    lay->addWidget(lbListError);
    lay->addWidget(ksTableView1, 1);
    fLister = new TFolderLister(this);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(4, 2, 4, 2);
    spDir = Button(Panel2, "spDir", {});
    spDir->setIconSize(QSize(32, 32));
    spDir->setToolTip(QStringLiteral("Screen orientation"));
    SpeedButton1 = Button(Panel2, "SpeedButton1", QStringLiteral("ログアウト"));
    bottom->addWidget(spDir);
    bottom->addStretch(1);
    bottom->addWidget(SpeedButton1);
    lay->addWidget(Panel2);

    for (QToolButton* b : {sbBack, sbEnd, spDir, SpeedButton1})
        b->setMinimumSize(kTouchSize, kTouchSize);
    connect(sbBack, &QToolButton::clicked, this, &TFrameMenu::sbBackClick);
    connect(sbEnd, &QToolButton::clicked, this, &TFrameMenu::sbEndClick);
    connect(spDir, &QToolButton::clicked, this, &TFrameMenu::spDirClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrameMenu::logoutClicked);
    connect(ksTableView1, &QListWidget::itemClicked, this, &TFrameMenu::ksTableView1ItemClick);
    // The root has nowhere to go back to; SetTree shows the button again below the root.
    sbBack->hide();
    // Gives spDir its icon for the starting fDirection before any Load.
    DoDirection();
}

TFrameMenu::~TFrameMenu() {
    // Only the menu that published gJumpNotify withdraws it, so destroying an older menu leaves a
    // newer one's callback in place.
    if (gJumpOwner == this) {
        gJumpNotify = nullptr;
        gJumpOwner = nullptr;
    }
}

void TFrameMenu::Load(const TMenuModel& model) {
    // fNotify is copied into the global now: a later change to fNotify is not published until the
    // next Load.
    gJumpNotify = fNotify;
    gJumpOwner = this;
    fModel = model;
    fPath.clear();
    SetTree();
    DoDirection();
}

bool TFrameMenu::Listing() const {
    return fLister->Busy();
}

void TFrameMenu::SetTree() {
    // Everything shown for the previous path is dropped before the list is filled for fPath: the
    // running listing, the error text, the server folder, the items and fRows.
    fLister->Cancel();
    lbListError->hide();
    fServerDir.clear();
    const bool root = fPath.empty();
    sbBack->setVisible(!root);
    sbBack->setText(root ? QString() : Q(TMenuModel::BackCaption(fPath)));
    Label1->setText(Q(TMenuModel::Title(fPath)));
    ksTableView1->clear();
    fRows.clear();

    // For a server folder the list stays empty here and SetTree returns; the model's rows for any
    // other path are added at once, without thumbnails.
    if (const auto view = fModel.ServerFolderAt(fPath)) {
        fServerDir = view->serverPath;
        // The whole command goes to the server: its kind prefix tells what to list. The
        // rows come when the listing is in; another folder shown meanwhile drops it.
        fLister->Start(fServerDir,
                       [this](TServerListing listing) { ShowListing(std::move(listing)); });
        return;
    }
    for (const TMenuRow& row : fModel.RowsAt(fPath)) AddMenuItem(row, nullptr);
}

void TFrameMenu::ShowListing(TServerListing listing) {
    // The listing is ignored when fPath is no longer a server folder.
    const auto view = fModel.ServerFolderAt(fPath);
    if (!view) return;
    if (!listing.listed) {
        // The list stays empty, and says why.
        lbListError->setText(Q("The folder " + fPath + " could not be listed: " + listing.why));
        lbListError->show();
        return;
    }
    // Each file name points to its content, which stays owned by listing.files; only listing.dirs
    // is moved away, so the pointers stay valid for every AddMenuItem below. Of two files with the
    // same name, the later one's content is used.
    std::map<std::string, const TMemStream*> thumbs;
    std::vector<std::string> names;
    for (const TServerFile& f : listing.files) {
        names.push_back(f.name);
        thumbs[f.name] = f.content.get();
    }
    for (const TMenuRow& row : TMenuModel::ServerRows(*view, std::move(listing.dirs), names)) {
        const auto t = thumbs.find(row.text);
        // Only rows with a non-negative tag look up a thumbnail, by their text; a row that names
        // no listed file gets none.
        AddMenuItem(row, row.tag >= 0 && t != thumbs.end() ? t->second : nullptr);
    }
}

void TFrameMenu::AddMenuItem(const TMenuRow& row, const TMemStream* thumbnail) {
    auto* item = new QListWidgetItem;
    const QString text = Q(row.text);
    item->setData(kTagRole, row.tag);
    item->setData(kCaptionRole, text);
    item->setToolTip(text);
    // An image row is one drawn pixmap with no item text; the caption lives on in kCaptionRole and
    // the tooltip.
    if (row.icon == miImageFile) {
        // Caption at the top, the thumbnail below it within the 100-pixel row.
        constexpr int kHeight = 100;
        // A viewport not yet laid out has width 0, so 280 is used; the pixmap keeps that width
        // when the list is resized later.
        QPixmap pm(ksTableView1->viewport()->width() > 0 ? ksTableView1->viewport()->width() : 280,
                   kHeight);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.drawPixmap(0, 0, RowIcon(row.icon).pixmap(32, 32));
        p.setFont(ksTableView1->font());
        p.drawText(QRect(40, 0, pm.width() - 40, 20), Qt::AlignLeft | Qt::AlignTop, text);
        QImage thumb;
        // A missing or empty stream, or data QImage cannot read, leaves thumb null, and only the
        // icon and caption are drawn.
        if (thumbnail && thumbnail->Size() > 0) {
            thumb.loadFromData(thumbnail->Data(), static_cast<int>(thumbnail->Size()));
        }
        if (!thumb.isNull()) {
            const int limit = kHeight - 20;
            QSize s = thumb.size();
            // Only the height is limited, keeping proportions: a 200 x 400 thumbnail is drawn 40 x
            // 80 at x 50, while a 400 x 50 one keeps its size.
            if (s.height() > limit) s = QSize(s.width() * limit / s.height(), limit);
            p.drawImage(QRect(50, 20, s.width(), s.height()), thumb);
        }
        p.end();
        item->setData(Qt::DecorationRole, pm);
        item->setSizeHint(QSize(pm.width(), kHeight));
    } else {
        item->setText(row.icon == miFolder ? text + QStringLiteral("  ›") : text);
        item->setIcon(RowIcon(row.icon));
        item->setSizeHint(QSize(0, 30));
    }
    ksTableView1->addItem(item);
    // Added in the same order as the item, so list row i is fRows[i].
    fRows.push_back(row);
}

void TFrameMenu::ClickRow(int i) {
    // Indices outside the rows are ignored, including -1 for an item not in the list.
    if (i < 0 || i >= static_cast<int>(fRows.size())) return;
    const TMenuRow row = fRows[static_cast<size_t>(i)];
    // A negative tag marks a folder: the path goes one level down and the list is rebuilt. Any
    // other row becomes the model's command for this path, sent only when fNotify is set.
    if (row.tag < 0) {
        fPath = TMenuModel::ChildOf(fPath, row.text);
        SetTree();
        return;
    }
    if (fNotify) fNotify(this, fModel.ClickCommand(fPath, row));
}

void TFrameMenu::ksTableView1ItemClick(QListWidgetItem* item) {
    ClickRow(ksTableView1->row(item));
}

void TFrameMenu::sbBackClick() {
    fPath = TMenuModel::ParentOf(fPath);
    SetTree();
}

void TFrameMenu::sbEndClick() {
    // Done sends an empty command.
    if (fNotify) fNotify(this, std::string());
}

void TFrameMenu::Clear() {
    // Unlike SetTree, leaves fPath, the title, the back button and fServerDir as they are.
    fLister->Cancel();
    lbListError->hide();
    ksTableView1->clear();
    fRows.clear();
}

void TFrameMenu::spDirClick() {
    // Cycles 0, 1, 2 and back, so 2 becomes 0; a value outside 0..2 is left unchanged.
    if (fDirection >= 0 && fDirection <= 2) fDirection = (fDirection + 1) % 3;
    // With no ini path nothing is written and the change counts as saved. The icon is updated
    // before the error box, so the new mode shows even when it could not be written.
    const bool saved = fIniPath.empty() || SaveDirection(fIniPath, fDirection, ViewerMutex());
    DoDirection();
    if (!saved) ShowErrorBox(this, Q("Cannot write " + fIniPath));
}

void TFrameMenu::DoDir(const std::string& kind) {
    // An empty kind keeps the last one; DoDirection passes fLastExt back, so it never changes it.
    if (!kind.empty()) fLastExt = kind;
}

void TFrameMenu::DoDirection() {
    spDir->setIcon(DirectionIcon(fDirection));
    DoDir(fLastExt);
}

}  // namespace krv
