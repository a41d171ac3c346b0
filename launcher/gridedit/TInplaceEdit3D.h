#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <functional>

#include "DateText.h"
#include "EditStyle.h"
#include "InplaceEditConfig.h"

class QLabel;
class QMouseEvent;
class QWidget;

namespace krv {

class TJUpDown;
class TMOInplaceCalender;
class TMOPopupPanel;
class TMOSpeedButton;
class TMOStatusPanel;
class TPopListBox;

// In-place editor of the typed-column grid: a single-line edit that takes one of eight
// styles from its column's button style. All but the plain edit and the spin editor draw a
// button at the right edge: an ellipsis, a drop-down arrow for the list styles and the
// calendar, a push-button face, or a check box over the whole editor. It drops down a list,
// carries a spin button, or opens the month calendar, and closes them when it loses the focus.
class TInplaceEdit3D : public QLineEdit {
    Q_OBJECT
public:
    explicit TInplaceEdit3D(QWidget* parent = nullptr);
    ~TInplaceEdit3D() override;

    // Opens on a cell: the style, list, limits, date format, font, colour, letter case,
    // length and echo of its column, and the cell's stored text (for a calendar cell also
    // the date the calendar opens on; for a check-box cell cfg.Check).
    void LoadCell(const TInplaceEditConfig& cfg, const QString& storedText);

    // The text to store into the cell; closes the list and the calendar first. Check-box
    // cells give "1" or "0", a blank date gives "", numbers of integer and floating-point
    // columns are normalised. A number that does not read gives storedText back: the editor
    // shows it again with the caret one place left of where it was, and *refused is set.
    QString TakeText(const QString& storedText, bool* refused = nullptr);

    TMOEditStyle EditStyle() const { return FEditStyle; }
    void SetEditStyle(TMOEditStyle v);
    const TInplaceEditConfig& Config() const { return FConfig; }

    bool Check() const { return FCheck; }
    void SetCheck(bool v);

    // Spin value: the text as an integer (MinValue when it is not one); written limited by
    // the column's spin option.
    int Value() const;
    void SetValue(int v);
    virtual void DownClick();
    virtual void UpClick();

    // The date of a calendar cell.
    QDate Date() const { return FDate; }

    // The list of the list styles.
    void DropDown();
    void CloseUp();
    bool ListVisible() const { return FListVisible; }

    // The calendar drop-down of the calendar style.
    void ShowCalendar();
    void HideCalendar();
    bool CalendarVisible() const { return FPopCalVisible; }

    int ButtonWidth() const { return FButtonWidth; }
    // The button area at the right edge, in the editor's coordinates.
    QRect ButtonRect() const;
    bool OverButton(const QPoint& pos) const;
    bool Pressed() const { return FPressed; }

    TPopListBox* PopList() const { return FPopList; }
    TJUpDown* SpinButton() const { return FSpinButton; }
    TMOInplaceCalender* Calendar() const;
    TMOPopupPanel* PopCalPanel() const;

    // Events, each called only when assigned.
    std::function<void()> OnKillFocus;                        // the editor lost the focus
    std::function<void()> OnChange;                           // the text changed
    std::function<void(QStringList& items)> OnDropDown;       // fill the list before it drops
    std::function<void(TPopListBox* list)> OnDropDown2;       // adjust the list before it drops
    std::function<void(const QString& text)> OnPopClick;      // an item of the list clicked
    std::function<void(const QString& text)> OnListBoxClick;  // the list closed (selected text)
    std::function<void()> OnEditButtonClick;                  // the ellipsis clicked
    // The check box clicked: toggles the cell and gives its new state. Unassigned, the
    // editor toggles its own Check.
    std::function<bool()> OnCheckClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Focus loss: the owner's event, then the drop-downs close. Runs once per focus loss,
    // before any host that watches the editor commits it.
    void LoseFocus();
    void TrackButton(const QPoint& pos);
    void StopTracking();
    void UpdateTextMargins();
    void PlaceSpinButton();
    void UpdateTitle();
    void GoToToday();
    void SetDateText();
    void CalendarMouseUp(const QMouseEvent& e);
    void WatchPopups();
    bool InsidePopups(QWidget* w) const;
    void SelectItemOfText();
    void PaintButton(QPainter& p);

    TInplaceEditConfig FConfig;
    bool FCheck = false;
    TMOEditStyle FEditStyle = TMOEditStyle::mesSimple;
    int FButtonWidth = 0;
    bool FPressed = false;
    bool FTracking = false;
    bool FListDrag = false;  // a press on the arrow was dragged onto the list
    bool FListVisible = false;
    TPopListBox* FPopList = nullptr;
    TPopListBox* FActiveList = nullptr;
    TJUpDown* FSpinButton = nullptr;
    QPointer<TMOInplaceCalender> FCalendar;
    QPointer<TMOPopupPanel> FPopCalPanel;
    bool FPopCalVisible = false;
    QPointer<QWidget> FBackPanel;
    QPointer<TMOStatusPanel> FStatusPanel;
    QPointer<QLabel> FTitleLabel;
    QDate FDate;
    TDateStyle FDateStyle;  // the locale's date forms, taken when a calendar cell opens
    bool FWatching = false;
    bool FFocusLost = false;
};

}  // namespace krv
