/*
 * Builds the grid panel screen: a list view over the grid model, drawn by the delegate, with two
 * hidden editor frames laid over the list. An event filter on the viewport catches clicks and
 * routes them, by the row layout, to the switch or track editor. Each editor asks the model for a
 * ticket when it opens and hands that ticket back with the entry on OK. A one-second timer
 * refreshes the items, and after a load a short poll waits for the client to be linked before the
 * first refresh. The track editor keeps a TTrackRange, the slider and the count entry in step
 * through SetTrack.
 */
#include "FrameGrid.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "GridDelegate.h"
#include "GridListModel.h"
#include "GridPictures.h"
#include "NumberText.h"

namespace krv {

namespace {

constexpr int kRefreshMs = 1000;
// How often a new subscription is checked for its first frame.
constexpr int kFirstFramePollMs = 20;

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

QLabel* Label(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setPixelSize(16);
    l->setFont(f);
    return l;
}

QFrame* Editor(QWidget* parent, const char* name, int w, int h) {
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFixedSize(w, h);
    f->setFrameShape(QFrame::StyledPanel);
    f->setAutoFillBackground(true);
    // The selector names only this frame, so the labels inside, which are QFrames too, do not pick
    // up its border and background.
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: #F4F6F8; border: 1px solid #8C98A4; "
                                    "border-radius: 6px; }")
                         .arg(QLatin1String(name)));
    f->hide();
    return f;
}

// A text that ParseNumber rejects gives kNoValue rather than a partial value.
double NumberOrNoValue(const std::string& text) {
    double v = kNoValue;
    return ParseNumber(text, v) ? v : kNoValue;
}

}  // namespace

TFrameGrid::TFrameGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TFrameGrid1"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lbGrid = new QListView(this);
    lbGrid->setObjectName(QStringLiteral("lbGrid"));
    lbGrid->setUniformItemSizes(true);
    lbGrid->setSelectionMode(QAbstractItemView::NoSelection);
    lbGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The list model holds fGrid by reference, so fGrid must outlive it; the destructor deletes
    // the model before clearing fGrid.
    fItems = new TGridListModel(fGrid, this);
    fDelegate = new TGridDelegate(*fItems, this);
    lbGrid->setModel(fItems);
    lbGrid->setItemDelegate(fDelegate);
    fViewport = lbGrid->viewport();
    // The filter goes on the viewport because mouse events over the items are delivered there, not
    // to the list itself.
    fViewport->installEventFilter(this);
    lay->addWidget(lbGrid);

    // The editors are children of lbGrid, so they are built after it and sit over its rows.
    BuildSwitchEditor();
    BuildTrackEditor();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kRefreshMs);
    connect(Timer1, &QTimer::timeout, this, &TFrameGrid::Timer1Timer);
    Timer1->start();
    // Not started here; Load starts it only when the client is connected.
    fFirstFrame = new QTimer(this);
    fFirstFrame->setInterval(kFirstFramePollMs);
    connect(fFirstFrame, &QTimer::timeout, this, &TFrameGrid::PollFirstFrame);
}

TFrameGrid::~TFrameGrid() {
    Timer1->stop();
    fFirstFrame->stop();
    // The dying viewport's own events must not reach the filter, which would ask the
    // half-destroyed list for its viewport.
    fViewport->removeEventFilter(this);
    // The list and its item model read fGrid: they go before it does.
    delete lbGrid;
    delete fItems;
    fGrid.Clear();
}

void TFrameGrid::BuildSwitchEditor() {
    Rectangle1 = Editor(lbGrid, "Rectangle1", 257, 129);
    auto* lay = new QVBoxLayout(Rectangle1);
    lblLink = Label(Rectangle1, "lblLink");
    sbTest = new QCheckBox(Rectangle1);
    sbTest->setObjectName(QStringLiteral("sbTest"));
    // The switch says which state it is in. A row without a value opens it in the third,
    // "---" state; the first pick leaves that state for good.
    const auto stateText = [this](int state) {
        if (state != Qt::PartiallyChecked) sbTest->setTristate(false);
        sbTest->setText(state == Qt::PartiallyChecked ? QStringLiteral("---")
                        : state == Qt::Checked        ? QStringLiteral("ON")
                                                      : QStringLiteral("OFF"));
    };
    // Run once so the box reads OFF before any row opens it.
    stateText(Qt::Unchecked);
    connect(sbTest, &QCheckBox::stateChanged, this, stateText);
    auto* buttons = new QHBoxLayout;
    btnOK1 = Button(Rectangle1, "btnOK1", QStringLiteral("OK"));
    SkinFMXButton1 = Button(Rectangle1, "SkinFMXButton1", QStringLiteral("Cancel"));
    buttons->addWidget(btnOK1);
    buttons->addWidget(SkinFMXButton1);
    lay->addWidget(lblLink);
    lay->addWidget(sbTest, 0, Qt::AlignHCenter);
    lay->addLayout(buttons);
    connect(btnOK1, &QPushButton::clicked, this, &TFrameGrid::btnOK1Click);
    // Cancel only hides the frame; fSwitchTicket stays until the next open replaces it.
    connect(SkinFMXButton1, &QPushButton::clicked, Rectangle1, &QWidget::hide);
}

void TFrameGrid::BuildTrackEditor() {
    Rectangle2 = Editor(lbGrid, "Rectangle2", 257, 177);
    auto* lay = new QVBoxLayout(Rectangle2);
    lblWriteTrack = Label(Rectangle2, "lblWriteTrack");
    tbTrackBar1 = new QSlider(Qt::Horizontal, Rectangle2);
    tbTrackBar1->setObjectName(QStringLiteral("tbTrackBar1"));
    // The slider works in steps from 0 to kSteps; fTrack maps a step to a value with AtStep and a
    // value back to a step with Step.
    tbTrackBar1->setRange(0, TTrackRange::kSteps);
    auto* entry = new QHBoxLayout;
    btnDecCount = Button(Rectangle2, "btnDecCount", QStringLiteral("-"));
    btnAddCount = Button(Rectangle2, "btnAddCount", QStringLiteral("+"));
    edtCount = new QLineEdit(Rectangle2);
    edtCount->setObjectName(QStringLiteral("edtCount"));
    edtCount->setAlignment(Qt::AlignCenter);
    QFont f = edtCount->font();
    f.setPixelSize(20);
    edtCount->setFont(f);
    for (QPushButton* b : {btnDecCount, btnAddCount}) b->setFixedWidth(40);
    entry->addWidget(btnDecCount);
    entry->addWidget(edtCount, 1);
    entry->addWidget(btnAddCount);
    auto* buttons = new QHBoxLayout;
    SkinFMXButton2 = Button(Rectangle2, "SkinFMXButton2", QStringLiteral("OK"));
    SkinFMXButton3 = Button(Rectangle2, "SkinFMXButton3", QStringLiteral("Cancel"));
    buttons->addWidget(SkinFMXButton2);
    buttons->addWidget(SkinFMXButton3);
    lay->addWidget(lblWriteTrack);
    lay->addWidget(tbTrackBar1);
    lay->addLayout(entry);
    lay->addLayout(buttons);
    // A drag goes through SetTrack, which resyncs the slider under a blocker so this handler is
    // not re-entered, and updates the entry only when the position moved.
    connect(tbTrackBar1, &QSlider::valueChanged, this, [this](int step) {
        SetTrack([this, step] { fTrack.SetPosition(fTrack.AtStep(step)); });
    });
    connect(btnAddCount, &QPushButton::clicked, this, &TFrameGrid::btnAddCountClick);
    connect(btnDecCount, &QPushButton::clicked, this, &TFrameGrid::btnDecCountClick);
    connect(SkinFMXButton2, &QPushButton::clicked, this, &TFrameGrid::SkinFMXButton2Click);
    connect(SkinFMXButton3, &QPushButton::clicked, Rectangle2, &QWidget::hide);
}

void TFrameGrid::Load(const QByteArray& bytes) {
    HideEditors();
    // The bar cache is keyed by row number, so it is cleared together with the load; otherwise a
    // new row could show the old row's bar picture.
    fItems->Reset([&] {
        fDelegate->ClearPictures();
        fGrid.Load(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    });
    // The subscription's first frame is applied as soon as it is in.
    if (fGrid.Comm() != nullptr && fGrid.Comm()->Connected()) fFirstFrame->start();
}

void TFrameGrid::Clear() {
    // The poll stops first because it reads the client that fGrid.Clear frees.
    fFirstFrame->stop();
    HideEditors();
    fGrid.Clear();
}

void TFrameGrid::RefreshItems() {
    if (fGrid.RefreshItems()) fItems->Changed();
}

// Stops when the client is missing or disconnected, keeps polling every 20 ms while connected but
// not yet linked, and once linked stops and refreshes a single time.
void TFrameGrid::PollFirstFrame() {
    TKRVComm* comm = fGrid.Comm();
    if (comm == nullptr || !comm->Connected()) {
        fFirstFrame->stop();
        return;
    }
    if (!comm->Linked()) return;
    fFirstFrame->stop();
    RefreshItems();
}

void TFrameGrid::HideEditors() {
    Rectangle1->hide();
    Rectangle2->hide();
}

// Integer halves: an editor wider than the list gets a negative offset and overhangs both sides.
void TFrameGrid::CentreEditor(QFrame* editor) {
    editor->move((lbGrid->width() - editor->width()) / 2,
                 (lbGrid->height() - editor->height()) / 2);
}

void TFrameGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only open editors are recentred; a hidden one is placed when it is next shown.
    for (QFrame* e : {Rectangle1, Rectangle2})
        if (e->isVisible()) CentreEditor(e);
}

bool TFrameGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fViewport && event->type() == QEvent::MouseButtonRelease) {
        // Only the primary button (or a tap) clicks; other buttons leave the editors alone.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) ClickAt(mouse->position().toPoint());
        // Returning false lets the list handle the release too, so its own mouse handling still
        // runs.
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrameGrid::ClickAt(const QPoint& pos) {
    const QModelIndex index = lbGrid->indexAt(pos);
    // A click below the last row gives an invalid index, so it falls through to hiding the
    // editors.
    const TGridItem* it = index.isValid() ? fItems->Item(index.row()) : nullptr;
    if (it != nullptr) {
        const QRect r = lbGrid->visualRect(index);
        // The layout boxes are relative to the item's top-left corner, so the hit tests use a
        // point local to the item.
        const TGridRowLayout l = GridRowLayout(r.width());
        const QPoint local = pos - r.topLeft();
        // A click inside the toggle box of a switch row opens the switch; a click elsewhere on
        // that row hides the editors.
        if (it->kind == TGridKind::Item2 && l.toggle.contains(local)) {
            imgCheckboxClick(index.row());
            return;
        }
        // Track and progress rows both come here; imgTrackClick then ignores progress rows.
        if ((it->kind == TGridKind::Item3 || it->kind == TGridKind::Item4) &&
            l.bar.contains(local)) {
            imgTrackClick(index.row());
            return;
        }
    }
    HideEditors();
}

void TFrameGrid::imgCheckboxClick(int row) {
    HideEditors();
    ShowSwitch(row);
}

void TFrameGrid::imgTrackClick(int row) {
    const TGridItem* it = fItems->Item(row);
    // A progress row's bar only displays: the click returns before HideEditors, so an editor that
    // is already open stays open.
    if (it == nullptr || it->kind == TGridKind::Item4) return;
    HideEditors();
    ShowTrackBar(row);
}

void TFrameGrid::ShowSwitch(int row) {
    const auto e = fGrid.OpenSwitch(row);
    // When OpenSwitch gives nothing, the editor stays hidden and the old ticket is kept.
    if (!e) return;
    // Kept for btnOK1Click, which passes it back to WriteSwitch.
    fSwitchTicket = e->ticket;
    CentreEditor(Rectangle1);
    lblLink->setText(QString::fromStdString(e->caption));
    if (e->state == TSwitchState::NoValue) {
        sbTest->setTristate(true);
        sbTest->setCheckState(Qt::PartiallyChecked);
    } else {
        sbTest->setCheckState(e->state == TSwitchState::On ? Qt::Checked : Qt::Unchecked);
    }
    Rectangle1->show();
    Rectangle1->raise();
}

void TFrameGrid::ShowTrackBar(int row) {
    const auto e = fGrid.OpenTrack(row);
    if (!e) return;
    fTrackTicket = e->ticket;
    CentreEditor(Rectangle2);
    lblWriteTrack->setText(QString::fromStdString(e->caption));
    Rectangle2->show();
    Rectangle2->raise();
    // The raw count is shown first; any SetTrack below that moves the position rewrites the entry
    // as FormatGeneral of the new position.
    edtCount->setText(QString::fromStdString(e->count));
    // Min is set before max; a bound text that is empty or not a number gives kNoValue.
    SetTrack([&] { fTrack.SetMin(NumberOrNoValue(e->min)); });
    SetTrack([&] { fTrack.SetMax(NumberOrNoValue(e->max)); });
    if (e->noValue) {
        // At the minimum with an empty entry: OK writes nothing until a value is entered
        // or moved to.
        SetTrack([&] { fTrack.SetPosition(fTrack.Min()); });
        // Cleared after the move, since a moved position writes its value into edtCount.
        edtCount->clear();
        return;
    }
    SetTrack([&] { fTrack.SetPosition(NumberOrNoValue(e->count)); });
}

template <typename F>
void TFrameGrid::SetTrack(F change) {
    // Reading the position first means only a real move fires the handler: a SetMax that leaves
    // position 5 at 5 keeps the entry text as it is.
    const double before = fTrack.Position();
    change();
    SyncSlider();
    if (fTrack.Position() != before) tbTrackBar1Change();
}

void TFrameGrid::SyncSlider() {
    // The blocker keeps valueChanged from calling back into SetTrack through the slider lambda.
    const QSignalBlocker block(tbTrackBar1);
    tbTrackBar1->setValue(fTrack.Step());
}

void TFrameGrid::tbTrackBar1Change() {
    // Guards against re-entry while edtCount is being written.
    if (fbChanging2) return;
    fbChanging2 = true;
    edtCount->setText(QString::fromStdString(FormatGeneral(fTrack.Position())));
    fbChanging2 = false;
}

void TFrameGrid::btnAddCountClick() {
    StepCountBy(1);
}

void TFrameGrid::btnDecCountClick() {
    StepCountBy(-1);
}

void TFrameGrid::StepCountBy(int dir) {
    double count = 0, n = 0;
    // The step starts from the entry's text, not the track position, so a typed count is the base;
    // text that does not parse, or a failed StepCount, changes nothing.
    if (!ParseNumber(edtCount->text().toStdString(), count) || !StepCount(count, dir, n)) return;
    // A step that would leave the range is refused, for example max 10 with count 10 and "+" gives
    // 11; the negated tests also refuse a NaN result.
    if (dir > 0 ? !(n <= fTrack.Max()) : !(n >= fTrack.Min())) return;
    SetTrack([&] { fTrack.SetPosition(n); });
    // Written again because SetTrack updates the entry only when the position moved.
    edtCount->setText(QString::fromStdString(FormatGeneral(n)));
}

void TFrameGrid::btnOK1Click() {
    std::optional<bool> on;
    // PartiallyChecked means no pick was made, so on stays empty and WriteSwitch gets no state.
    if (sbTest->checkState() != Qt::PartiallyChecked) on = sbTest->isChecked();
    Finish(Rectangle1, fGrid.WriteSwitch(fSwitchTicket, on));
}

void TFrameGrid::SkinFMXButton2Click() {
    // The entry text goes as typed, together with fTrack, for WriteTrack to check.
    Finish(Rectangle2, fGrid.WriteTrack(fTrackTicket, edtCount->text().toStdString(), fTrack));
}

void TFrameGrid::Finish(QFrame* editor, const TGridWriteResult& r) {
    // A Kept outcome returns before the hide, so the editor stays open with its entry.
    if (r.outcome == TGridWriteOutcome::Kept) return;
    // The editor is gone before a failure is shown.
    editor->hide();
    if (r.outcome == TGridWriteOutcome::Failed) ShowMessage(QString::fromStdString(r.error));
}

void TFrameGrid::ShowMessage(const QString& text) {
    // A set fShowMessage replaces the modal box entirely.
    if (fShowMessage) {
        fShowMessage(text);
        return;
    }
    QMessageBox::warning(this, QString(), text);
}

}  // namespace krv
