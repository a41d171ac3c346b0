/*
 * Builds the grid widget on QTableView. The constructor wires a TMOGridModel, the delegate that
 * paints through PaintCell and opens the in-place editor, and a TMOGridHeader that shows the
 * model's fixed rows while those rows stay hidden in the table. Mouse and key handlers catch
 * push-button and check-box cells before the base view, so those cells toggle or fire
 * OnEditButtonClick instead of opening an editor. The owner's hooks see keys, drops, row moves and
 * the finished paint. When nothing is current, Col and Row fall back to the first data cell.
 */
#include "MOStringGrid.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "MOGridDelegate.h"
#include "MOGridHeader.h"

namespace krv {

TMOStringGrid::TMOStringGrid(QWidget* parent)
    : QTableView(parent), fModel(new TMOGridModel(this)), fDelegate(new TMOGridDelegate(this)) {
    // The model takes the widget's font and base colour before the existing columns are remade.
    fModel->SetGridFont(font());
    fModel->SetGridColor(palette().color(QPalette::Base));
    // Columns made so far take the grid's own font and colour.
    for (int c = 0; c < fModel->ColCount(); ++c) fModel->SetColumn(c, fModel->NewColumn());
    // The header is installed before setModel so it receives the model together with the view.
    setHorizontalHeader(new TMOGridHeader(this));
    setModel(fModel);
    setItemDelegate(fDelegate);
    // The vertical header stays hidden, but its default section size still sets every row height.
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(0);
    // This also sizes the fixed-row header, through UpdateFixedRows.
    SetDefaultRowHeight(20);
    SetColSizing(false);
    // The fixed rows live in the header; a change of them repaints it.
    connect(fModel, &TMOGridModel::FixedChanged, this, &TMOStringGrid::UpdateFixedRows);
    // Rows inserted within the fixed count must be hidden too.
    connect(fModel, &QAbstractItemModel::rowsInserted, this, &TMOStringGrid::UpdateFixedRows);
    // Fixed rows are drawn in the header, so any change starting in them repaints its viewport.
    // RepaintAll starts at row 0 and therefore always reaches the header.
    connect(fModel, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft) {
        if (topLeft.row() < fModel->FixedRows()) horizontalHeader()->viewport()->update();
    });
    UpdateFixedRows();
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets typing open the editor, but keyPressEvent filters keys first.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setShowGrid(true);
    setWordWrap(false);
}

int TMOStringGrid::Col() const {
    // For example, with 1 fixed column and nothing current, Col is 1.
    return currentIndex().isValid() ? currentIndex().column() : fModel->FixedCols();
}

int TMOStringGrid::Row() const {
    return currentIndex().isValid() ? currentIndex().row() : fModel->FixedRows();
}

void TMOStringGrid::SetCurrent(int col, int row) {
    setCurrentIndex(fModel->index(row, col));
}

void TMOStringGrid::SetDefaultRowHeight(int height) {
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    UpdateFixedRows();
}

int TMOStringGrid::DefaultRowHeight() const {
    return verticalHeader()->defaultSectionSize();
}

void TMOStringGrid::UpdateFixedRows() {
    const int fixed = fModel->FixedRows();
    // Rows under the fixed count are hidden, and the others are shown again. For example, 1 fixed
    // row hides only row 0.
    for (int r = 0; r < fModel->RowCount(); ++r) setRowHidden(r, r < fixed);
    QHeaderView* header = horizontalHeader();
    header->setVisible(fixed > 0);
    // A fixed count of 0 hides the header and gives it zero height.
    header->setFixedHeight(fixed * DefaultRowHeight());
    header->viewport()->update();
}

void TMOStringGrid::SetColWidth(int col, int width) {
    setColumnHidden(col, width <= 0);
    if (width > 0) setColumnWidth(col, width);
}

void TMOStringGrid::SetRowSelect(bool on) {
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

bool TMOStringGrid::RowSelect() const {
    return selectionBehavior() == QAbstractItemView::SelectRows;
}

void TMOStringGrid::SetColSizing(bool on) {
    fColSizing = on;
    // Fixed mode stops edge dragging.
    horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

// The default draws nothing; subclasses override it.
void TMOStringGrid::DrawGridButton(QPainter&, int, int, const QRect&) {}

void TMOStringGrid::ListBoxClick(const QString& text) {
    QString str = text;
    if (OnListBoxClick) OnListBoxClick(Col(), Row(), str);
}

void TMOStringGrid::DoPopClick(const QString& text) {
    // SetCell bypasses the set-text hook but repaints the cell.
    fModel->SetCell(Col(), Row(), text);
}

void TMOStringGrid::EditButtonClick() {
    if (!OnEditButtonClick) return;
    const int col = Col(), row = Row();
    QString text = fModel->CellText(col, row);
    OnEditButtonClick(col, row, text);
    // The hook sees the changed text, and the text is also stored into the cell.
    if (fModel->fOnSetTextEvent) fModel->fOnSetTextEvent(col, row, text);
    fModel->SetCell(col, row, text);
}

void TMOStringGrid::CloseEditor() {
    // Nothing happens unless an editor is recorded and the view is actually editing.
    if (!fEditor || state() != QAbstractItemView::EditingState) return;
    QWidget* editor = fEditor;
    // fEditor is cleared first, so a nested call during the commit or close returns at once.
    fEditor = nullptr;
    // Committing before closing lets the delegate's setModelData store the typed text.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TMOStringGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const int col = index.column(), row = index.row();
    if (event->button() == Qt::LeftButton && index.isValid() && !fModel->IsFixed(col, row)) {
        const TMOColumnButtonStyle style = fModel->Column(col).ButtonStyle();
        if (style == TMOColumnButtonStyle::cbsButton) {
            CloseEditor();
            // The held cell is recorded here, and mouseReleaseEvent checks it.
            FButtonDown = QPoint(col, row);
            viewport()->update(visualRect(index));
            // Returning before the base press leaves the current cell unmoved and opens no editor.
            event->accept();
            return;
        }
        if (style == TMOColumnButtonStyle::cbsCheckBox && fModel->CanToggleCell(col, row)) {
            CloseEditor();
            // The toggle runs first and moves the current cell before the repaint. The press then
            // still reaches the base view.
            fModel->ToggleCheck(col, row, [&] { SetCurrent(col, row); });
        }
    }
    QTableView::mousePressEvent(event);
    // Any editor still open after the base press on a check-box column is closed.
    if (index.isValid() && fModel->IsCheckBoxColumn(col)) CloseEditor();
}

void TMOStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click came as a press and did its work; on check and
    // button cells the double click itself starts nothing more.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !fModel->IsFixed(index.column(), index.row())) {
        const TMOColumnButtonStyle style = fModel->Column(index.column()).ButtonStyle();
        if (style == TMOColumnButtonStyle::cbsCheckBox ||
            style == TMOColumnButtonStyle::cbsButton) {
            event->accept();
            return;
        }
    }
    QTableView::mouseDoubleClickEvent(event);
}

void TMOStringGrid::mouseReleaseEvent(QMouseEvent* event) {
    // A column of 0 counts as no button held.
    if (FButtonDown.x() > 0) {
        const QPoint held = FButtonDown;
        const QModelIndex index = indexAt(event->position().toPoint());
        FButtonDown = QPoint(0, 0);
        // The handler fires only if the release lands on the pressed cell. It gets an empty
        // string, and its change to that string is dropped.
        if (index.isValid() && index.column() == held.x() && index.row() == held.y() &&
            OnEditButtonClick) {
            QString s;
            OnEditButtonClick(held.x(), held.y(), s);
        }
        // The held cell is repainted so it draws raised again.
        viewport()->update(visualRect(fModel->index(held.y(), held.x())));
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void TMOStringGrid::keyPressEvent(QKeyEvent* event) {
    // The hook sees the key first; setting done ends all further handling.
    if (fDoKeyDown) {
        int key = event->key();
        bool done = false;
        fDoKeyDown(key, event->modifiers(), done);
        if (done) {
            event->accept();
            return;
        }
    }
    const int col = Col(), row = Row();
    const QString text = event->text();
    // Keys such as arrows carry no text, so they are never counted as typed.
    const bool typed = !text.isEmpty() && text.at(0).isPrint();
    if (typed && fModel->IsCheckBoxColumn(col)) {
        CloseEditor();
        // Space toggles the cell. Other printable keys on check-box columns go on to the checks
        // below.
        if (text == QLatin1String(" ")) {
            if (fModel->CanToggleCell(col, row)) fModel->ToggleCheck(col, row);
            event->accept();
            return;
        }
    }
    // Typing in a column without CanEdit is swallowed, so AnyKeyPressed cannot open an editor
    // there.
    if (typed && !fModel->CanTypeIn(col)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TMOStringGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (OnCustomOverlay) {
        // The overlay is drawn on the viewport after the base has painted the cells, so it lies on
        // top.
        QPainter p(viewport());
        OnCustomOverlay(p);
    }
}

void TMOStringGrid::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is accepted only when the drop hook is set and the data carries URLs.
    if (fDropFiles && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMOStringGrid::dragMoveEvent(QDragMoveEvent* event) {
    if (fDropFiles && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMOStringGrid::dropEvent(QDropEvent* event) {
    // Drops without the hook or without URLs are not accepted.
    if (!fDropFiles || !event->mimeData()->hasUrls()) return;
    fDropFiles(event->mimeData()->urls());
    event->acceptProposedAction();
}

void TMOStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Moving between columns within the same row raises nothing.
    if (FOnRowChange && current.isValid() && current.row() != previous.row()) {
        // Raised once the move has finished, as a queued call.
        QTimer::singleShot(0, this, [this] {
            // The hook is checked again, because it may have been cleared before the queued call
            // runs.
            if (FOnRowChange) FOnRowChange();
        });
    }
}

}  // namespace krv
