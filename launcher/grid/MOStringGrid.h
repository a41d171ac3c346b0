#pragma once

#include <QPoint>
#include <QPointer>
#include <QTableView>
#include <functional>

#include "MOGridModel.h"

class QPainter;
class QUrl;

namespace krv {

class TMOGridDelegate;
class TPopListBox;

// How a cell is drawn: selected, focused (the current cell), fixed.
struct TGridDrawState {
    bool selected = false;
    bool focused = false;
    bool fixed = false;
};

// The typed-column string grid: a table view over a TMOGridModel with check-box cells that
// toggle by click and Space, push-button cells, password cells, striped rows, numbered fixed
// rows and multi-line headings. The fixed rows of the model stay in view in the header above
// the cells; fixed columns are cells of the table.
class TMOStringGrid : public QTableView {
    Q_OBJECT
public:
    // Makes another editor for the cell in place of the grid's in-place editor.
    using TEditorFactory =
        std::function<QWidget*(QWidget* parent, TMOStringGrid& grid, int col, int row)>;

    explicit TMOStringGrid(QWidget* parent = nullptr);

    TMOGridModel& Grid() { return *fModel; }
    const TMOGridModel& Grid() const { return *fModel; }

    // Current cell; SelectedIndex is its column.
    int Col() const;
    int Row() const;
    int SelectedIndex() const { return Col(); }
    // Moves the current cell (the row-change notice follows once the move is done).
    void SetCurrent(int col, int row);

    void SetDefaultRowHeight(int height);
    int DefaultRowHeight() const;
    // A width of 0 hides the column.
    void SetColWidth(int col, int width);
    // Row-select mode: a click selects the whole row.
    void SetRowSelect(bool on);
    bool RowSelect() const;

    // Column sizing by the user: dragging a column's edge in the fixed rows.
    bool ColSizing() const { return fColSizing; }
    void SetColSizing(bool on);

    // Whether the default painting runs before OnDrawCell.
    bool DefaultDrawing = true;
    // Highlight fill of selected rows in row-select mode.
    bool fbFillForcus = false;
    // Push-button cell held down; column 0 means none.
    QPoint FButtonDown{0, 0};

    // --- hooks ------------------------------------------------------------------------------
    // The owner's cell drawing, after the default painting, with the rectangle it left.
    std::function<void(QPainter& p, int col, int row, QRect& rect, TGridDrawState state)>
        OnDrawCell;
    // Text colour of a cell (cl2 carries nothing).
    std::function<void(int col, int row, QColor& cl1, QColor& cl2)> fDoTextColor;
    // Drawn over the finished grid after every paint.
    std::function<void(QPainter& p)> OnCustomOverlay;
    // Sees every key press first; setting done stops it there.
    std::function<void(int& key, Qt::KeyboardModifiers shift, bool& done)> fDoKeyDown;
    // Files dropped on the grid (the owner enables dropping).
    std::function<void(const QList<QUrl>& urls)> fDropFiles;
    // Raised after the current row changed, once the move has finished.
    std::function<void()> FOnRowChange;
    std::function<void(int col, int row, QString& str)> OnEditButtonClick;
    std::function<void(int col, int row, QString& str)> OnListBoxClick;
    // Handed to each in-place editor when it is made (later changes do not reach an open
    // one): its focus loss, its text change, and the filling and adjusting of its list
    // before it drops down, for the current cell.
    std::function<void()> fDoKillFocus;
    std::function<void()> fDoOnChange;
    std::function<void(int col, int row, QStringList& items)> fOnDropDown;
    std::function<void(int col, int row, TPopListBox* list)> fOnDropDown2;
    // Called while a push-button cell is painted, after its face and before its caption.
    virtual void DrawGridButton(QPainter& p, int col, int row, const QRect& rect);

    // The editor seam (null: the grid's in-place editor, TInplaceEdit3D).
    void SetEditorFactory(TEditorFactory factory) { fEditorFactory = std::move(factory); }
    const TEditorFactory& EditorFactory() const { return fEditorFactory; }

    // Raises OnListBoxClick for the current cell; the handler's change of the text is dropped.
    void ListBoxClick(const QString& text);
    // An item clicked in the editor's list: stored into the current cell at once (the open
    // editor reloads from it).
    void DoPopClick(const QString& text);
    // The ellipsis editor's button: the current cell's text goes through the handler and
    // back into the cell.
    void EditButtonClick();

    // The open in-place editor, if any (recorded by the delegate).
    void SetOpenEditor(QWidget* editor) { fEditor = editor; }
    // Hides the model's fixed rows in the table and sizes the header that shows them.
    void UpdateFixedRows();
    QWidget* OpenEditor() const { return fEditor; }
    // Hides the in-place editor, keeping what was typed.
    void CloseEditor();

    // Paints one cell: the default painting on a copy of the rectangle, then OnDrawCell.
    void PaintCell(QPainter& p, int col, int row, const QRect& rect, TGridDrawState state);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // The default painting; leaves r as the owner's drawing gets it.
    void PaintDefault(QPainter& p, int col, int row, QRect& r, TGridDrawState state);

    TMOGridModel* fModel;
    TMOGridDelegate* fDelegate;
    TEditorFactory fEditorFactory;
    QPointer<QWidget> fEditor;
    bool fColSizing = false;
};

}  // namespace krv
