/*
 * Implements the grid's in-place line editor, which changes its behaviour by edit style: a
 * drop-down list, a spin button, a check box drawn over the whole editor, an ellipsis or push
 * button, or a month calendar in a popup of its own. LoadCell sets it up for a cell, and TakeText
 * gives back the text to store after closing any open drop-down. Mouse events track the pressed
 * look of the right-edge button and open the list or the calendar. While either is open,
 * WatchPopups installs the editor as an application-wide event filter so that a press elsewhere
 * closes them. Focus loss goes through the editor's own filter, which calls OnKillFocus before the
 * drop-downs close.
 */
#include "TInplaceEdit3D.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QValidator>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "CalendarGlyphs.h"
#include "DateText.h"
#include "JapaneseEra.h"
#include "ListSearch.h"
#include "LocaleDateStyle.h"
#include "NumberText.h"
#include "PopupPlacement.h"
#include "QtCalDate.h"
#include "SpinRules.h"
#include "TJUpDown.h"
#include "TMOInplaceCalender.h"
#include "TMOPopupPanel.h"
#include "TMOSpeedButton.h"
#include "TMOStatusPanel.h"
#include "TPopListBox.h"

namespace krv {

namespace {

// Calendar popup layout in pixels: the title strip sits above the month grid, the status strip
// sits below it, and the four navigation buttons are kNavButtonSize square.
constexpr int kCalendarWidth = 160;
constexpr int kCalendarHeight = 100;
constexpr int kTitleHeight = 25;
constexpr int kStatusHeight = 15;
constexpr int kNavButtonSize = 14;

// ecNormal, and any case not listed, returns the text unchanged.
QString WithCase(const QString& s, TEditCharCase c) {
    switch (c) {
        case TEditCharCase::ecUpperCase:
            return s.toUpper();
        case TEditCharCase::ecLowerCase:
            return s.toLower();
        case TEditCharCase::ecNormal:
            break;
    }
    return s;
}

// Forces the letter case on everything that enters the text: typed, pasted or composed.
class TCaseValidator : public QValidator {
public:
    TCaseValidator(TEditCharCase c, QObject* parent) : QValidator(parent), FCase(c) {}
    // Rewrites the input in place and always accepts it, so a case change never rejects a
    // keystroke; the caret position is left as given.
    State validate(QString& input, int&) const override {
        input = WithCase(input, FCase);
        return Acceptable;
    }

private:
    TEditCharCase FCase;
};

// Bottom edge (exclusive) of the screen a widget is on.
int ScreenBottom(const QWidget* w) {
    // With no screen, the bottom is unbounded, so PopupTop keeps the popup below the editor.
    const QScreen* scr = w->screen();
    if (!scr) return std::numeric_limits<int>::max();
    QRect g = scr->geometry();
    return g.y() + g.height();
}

}  // namespace

TInplaceEdit3D::TInplaceEdit3D(QWidget* parent) : QLineEdit(parent) {
    // The button is as wide as the style's scroll bar plus 4 pixels; the spin button, the ellipsis
    // and the arrows are all laid out in this width.
    FButtonWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 4;
    FDate = QDate::currentDate();
    // Tracking lets mouseMoveEvent switch the cursor over the button even when no mouse button is
    // held.
    setMouseTracking(true);
    installEventFilter(this);  // its own focus loss, see LoseFocus
    // Every text change, whether typed or set by code, reaches OnChange.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange) OnChange();
    });
}

// The application-wide filter is removed if installed, so qApp never calls into a destroyed
// editor. Callbacks are cleared first so nothing run during the teardown reaches the owner.
// FPopCalPanel is a QPointer: a panel already deleted gives null, and deleting null does nothing.
TInplaceEdit3D::~TInplaceEdit3D() {
    if (FWatching) qApp->removeEventFilter(this);
    OnKillFocus = nullptr;
    OnChange = nullptr;
    OnListBoxClick = nullptr;
    OnPopClick = nullptr;
    FSpinButton = nullptr;
    FCalendar = nullptr;
    delete FPopCalPanel.data();
}

// --- Style and cell ---------------------------------------------------------------------

void TInplaceEdit3D::SetEditStyle(TMOEditStyle v) {
    // Repeating the current style does nothing, which leaves the read-only state and the active
    // list as they are.
    if (v == FEditStyle) return;
    FEditStyle = v;
    // Read-only is reset here; only the drop-list and check-box styles set it again.
    setReadOnly(false);
    switch (v) {
        case TMOEditStyle::mesList:
        case TMOEditStyle::mesDropList:
            // The list box is created once and kept across style changes. mesList and mesDropList
            // share it; the drop list differs only in being read-only, so its text comes from the
            // list.
            if (!FPopList) {
                FPopList = new TPopListBox(this);
                FPopList->setObjectName("FPopList");
                FPopList->hide();
                connect(FPopList, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
                    // Only a click that leaves the item selected reaches OnPopClick.
                    if (it && it->isSelected() && OnPopClick) OnPopClick(it->text());
                });
                // Releasing the mouse in the list closes it, and closing copies the selection into
                // the text.
                FPopList->OnReleased = [this] { CloseUp(); };
            }
            if (v == TMOEditStyle::mesDropList) setReadOnly(true);
            FActiveList = FPopList;
            break;
        case TMOEditStyle::mesSpin:
            FActiveList = nullptr;
            // The spin button is created once, sized to the button width and 17 pixels high, and
            // wired to the step methods; after that it is only shown or hidden.
            if (!FSpinButton) {
                FSpinButton = new TJUpDown(this);
                FSpinButton->setObjectName("FSpinButton");
                FSpinButton->resize(FButtonWidth, 17);
                FSpinButton->OnUpClick = [this] { UpClick(); };
                FSpinButton->OnDownClick = [this] { DownClick(); };
                PlaceSpinButton();
            }
            break;
        case TMOEditStyle::mesCheckBox:
            // Its text is never typed: no caret.
            setReadOnly(true);
            FActiveList = nullptr;
            break;
        default:
            FActiveList = nullptr;
            break;
    }
    // Every other style hides an existing spin button.
    if (FSpinButton) FSpinButton->setVisible(v == TMOEditStyle::mesSpin);
    // Every style except the plain edit reserves FButtonWidth on the right, so the text never runs
    // under the button.
    UpdateTextMargins();
    update();
}

void TInplaceEdit3D::LoadCell(const TInplaceEditConfig& cfg, const QString& storedText) {
    // A host (an item delegate) that watches this editor commits it when the focus leaves;
    // the editor's own focus loss comes first, so its filter moves ahead of the host's.
    installEventFilter(this);
    HideCalendar();  // it belongs to the cell before
    FConfig = cfg;
    // The style is set before the rest, because the mask, the text and the list below all branch
    // on FEditStyle.
    SetEditStyle(EditStyleOf(cfg.ButtonStyle));
    setEchoMode(cfg.Password ? QLineEdit::Password : QLineEdit::Normal);
    // Password cells show '*' whatever character the platform's style prefers.
    const QString echo =
        cfg.Password ? QStringLiteral("lineedit-password-character: 42") : QString();
    // An equal style sheet is not set again.
    if (styleSheet() != echo) setStyleSheet(echo);
    setFont(cfg.Font);
    // The old case validator is deleted only after the new one is set, so the editor never points
    // at a freed validator; ecNormal removes the validator.
    const QValidator* oldCase = validator();
    setValidator(cfg.CharCase == TEditCharCase::ecNormal ? nullptr
                                                         : new TCaseValidator(cfg.CharCase, this));
    delete oldCase;
    // A default palette is the base, so a colour from the previous cell never carries over; an
    // invalid cfg.Color keeps the default base colour.
    QPalette pal;
    if (cfg.Color.isValid()) pal.setColor(QPalette::Base, cfg.Color);
    setPalette(pal);
    // Calendar cells take the locale's date forms on every open and mask the text to the column's
    // format. A blank stored text shows empty and opens on today. A stored text that does not
    // parse still shows as stored, but the calendar opens on today.
    if (FEditStyle == TMOEditStyle::mesCalendar) {
        FDateStyle = DateStyleOf(QLocale());
        setInputMask(QString::fromStdString(DateInputMask(cfg.DateFormat, FDateStyle)));
        std::string stored = storedText.toStdString();
        QDate today = QDate::currentDate();
        if (DateTextIsEmpty(stored)) {
            FDate = today;
            setText(QString());
        } else {
            setText(storedText);
            std::optional<TCalDate> d = ParseStoredDate(stored, today.year(), FDateStyle);
            FDate = d ? ToQDate(*d) : today;
        }
    } else {
        setInputMask(QString());
        // A MaxLength of zero or less means no column limit, so 32767 is used.
        setMaxLength(cfg.MaxLength > 0 ? cfg.MaxLength : 32767);
        if (FEditStyle == TMOEditStyle::mesCheckBox) {
            setText(QString());
            // A check-box cell shows no text; its state comes from cfg.Check, not from storedText.
            FCheck = cfg.Check;
        } else {
            // The stored text is shown in the column's letter case as well.
            setText(WithCase(storedText, cfg.CharCase));
        }
    }
    // Only list styles load items; FPopList may remain from an earlier list cell while FActiveList
    // is null.
    if (FPopList && FActiveList) {
        // The column's items at once, so the first-letter search works before the first drop.
        FPopList->SetItems(cfg.ListStrings);
        SelectItemOfText();
    }
    update();
}

QString TInplaceEdit3D::TakeText(const QString& storedText, bool* refused) {
    // *refused is set to false first, so callers can read it after every return.
    if (refused) *refused = false;
    // Closing the list copies any selection into the text, and hiding the calendar writes its date
    // into the text, so both reach the value read below.
    CloseUp();
    HideCalendar();
    if (FEditStyle == TMOEditStyle::mesCheckBox) return FCheck ? "1" : "0";
    if (FEditStyle == TMOEditStyle::mesCalendar) {
        std::string t =
            DateTextFromDisplay(displayText().toStdString(), FConfig.DateFormat, FDateStyle);
        return DateTextIsEmpty(t) ? QString() : QString::fromStdString(t);
    }
    // Other styles go through NormaliseCellNumber with the column's data type; nullopt means the
    // number does not read.
    std::optional<std::string> n = NormaliseCellNumber(text().toStdString(), FConfig.DataType);
    if (n) return QString::fromStdString(*n);
    // On refusal the stored text is put back and the caret is placed from its old position by
    // CaretAfterRollback.
    int caret = cursorPosition();
    setText(storedText);
    setCursorPosition(CaretAfterRollback(caret));
    if (refused) *refused = true;
    return storedText;
}

void TInplaceEdit3D::SetCheck(bool v) {
    if (v == FCheck) return;
    FCheck = v;
    update();
}

// --- Spin ---------------------------------------------------------------------------------

int TInplaceEdit3D::Value() const {
    // Reads the current text, so an empty or non-numeric text gives MinValue.
    return SpinValue(text().toStdString(), FConfig.SpinButtonOption);
}

void TInplaceEdit3D::SetValue(int v) {
    // The value is limited before it is written: with MinValue 0 and MaxValue 10, SetValue(15)
    // shows "10"; with equal limits it shows "15".
    setText(QString::number(LimitSpinValue(v, FConfig.SpinButtonOption)));
}

// A text that is not an integer leaves the editor unchanged. An empty text steps from 0, so with
// no limits and Increment 5, Up gives "5".
void TInplaceEdit3D::UpClick() {
    if (auto t = SpinStep(text().toStdString(), FConfig.SpinButtonOption, true))
        setText(QString::fromStdString(*t));
}

// Same as UpClick, stepping down by Increment.
void TInplaceEdit3D::DownClick() {
    if (auto t = SpinStep(text().toStdString(), FConfig.SpinButtonOption, false))
        setText(QString::fromStdString(*t));
}

// --- Geometry -----------------------------------------------------------------------------

QRect TInplaceEdit3D::ButtonRect() const {
    // The frame width is taken off every side only when the edit has a frame, so the button sits
    // inside the border and fills the client height.
    int f = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
    QRect client = rect().adjusted(f, f, -f, -f);
    // right()+1 is the exclusive right edge: a client area from 2 to 97 with a 20-pixel button
    // gives a button from x 78 to 97.
    return QRect(client.right() + 1 - FButtonWidth, client.top(), FButtonWidth, client.height());
}

// The plain edit has no button. Styles for which WholeEditorIsButton holds treat the whole editor
// as the button; the others use only ButtonRect.
bool TInplaceEdit3D::OverButton(const QPoint& pos) const {
    if (FEditStyle == TMOEditStyle::mesSimple) return false;
    if (WholeEditorIsButton(FEditStyle)) return rect().contains(pos);
    return ButtonRect().contains(pos);
}

void TInplaceEdit3D::UpdateTextMargins() {
    setTextMargins(0, 0, FEditStyle == TMOEditStyle::mesSimple ? 0 : FButtonWidth, 0);
}

void TInplaceEdit3D::PlaceSpinButton() {
    if (!FSpinButton) return;
    QRect b = ButtonRect();
    // The spin button keeps its own width and is right-aligned in the button area at full height.
    FSpinButton->setGeometry(b.right() + 1 - FSpinButton->width(), b.top(), FSpinButton->width(),
                             b.height());
}

void TInplaceEdit3D::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    // Runs on every resize, so the spin button follows the right edge.
    PlaceSpinButton();
}

// --- Painting -----------------------------------------------------------------------------

void TInplaceEdit3D::paintEvent(QPaintEvent* e) {
    if (FEditStyle == TMOEditStyle::mesCheckBox) {
        // The check box takes the whole editor: no text.
        QPainter p(this);
        QStyleOptionFrame frame;
        initStyleOption(&frame);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &p, this);
        QStyleOptionButton box;
        box.initFrom(this);
        // The indicator is 14 pixels square and centred in the editor.
        int side = 14;
        box.rect = QRect((width() - side) / 2, (height() - side) / 2, side, side);
        box.state |= FCheck ? QStyle::State_On : QStyle::State_Off;
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, this);
        return;
    }
    QLineEdit::paintEvent(e);
    // The button is drawn over the line edit's own painting, and only for styles that
    // DrawsButtonArea accepts.
    if (!DrawsButtonArea(FEditStyle)) return;
    QPainter p(this);
    PaintButton(p);
}

void TInplaceEdit3D::PaintButton(QPainter& p) {
    QRect r = ButtonRect();
    switch (FEditStyle) {
        case TMOEditStyle::mesEllipsis: {
            // Pressed draws a flat mid-coloured rectangle; released draws a raised Windows-style
            // button.
            if (FPressed)
                qDrawPlainRect(&p, r, palette().color(QPalette::Mid), 1, &palette().button());
            else
                qDrawWinButton(&p, r, palette(), false, &palette().button());
            // Three s-by-s dots, where s is an eighth of the button width but at least 1, spaced
            // 2s apart around the centre. A 20-pixel button gives s 2 and dots at x-4, x and x+4.
            // Pressing shifts them one pixel right and down.
            int s = std::max(1, FButtonWidth / 8);
            int x = r.left() + r.width() / 2 - 1 + (FPressed ? 1 : 0);
            int y = r.top() + r.height() / 2 - 1 + (FPressed ? 1 : 0);
            for (int dx : {-2 * s, 0, 2 * s}) p.fillRect(x + dx, y, s, s, Qt::black);
            break;
        }
        case TMOEditStyle::mesList:
        case TMOEditStyle::mesDropList:
        case TMOEditStyle::mesCalendar: {
            // The calendar arrow always looks enabled; a list arrow looks disabled when no list is
            // active.
            bool active = FEditStyle == TMOEditStyle::mesCalendar || FActiveList != nullptr;
            QStyleOptionButton opt;
            opt.initFrom(this);
            opt.rect = r;
            opt.state = (active ? QStyle::State_Enabled : QStyle::State_None) |
                        (FPressed ? QStyle::State_Sunken : QStyle::State_Raised);
            style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, this);
            QStyleOption arrow = opt;
            // The arrow is inset 3 pixels and moves by one pixel when pressed, like the ellipsis.
            arrow.rect = r.adjusted(3, 3, -3, -3).translated(FPressed ? 1 : 0, FPressed ? 1 : 0);
            style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
            break;
        }
        case TMOEditStyle::mesButton: {
            QStyleOptionButton opt;
            opt.initFrom(this);
            opt.rect = r;
            // The push-button face is always raised; it has no pressed look.
            opt.state = QStyle::State_Enabled | QStyle::State_Raised;
            style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &opt, &p, this);
            break;
        }
        default:
            break;
    }
}

// --- Mouse --------------------------------------------------------------------------------

void TInplaceEdit3D::TrackButton(const QPoint& pos) {
    // The spin style has its own button widget, so the editor never draws it pressed.
    if (FEditStyle == TMOEditStyle::mesSpin) return;
    // The pressed state follows whether the pointer is inside the button, so dragging off
    // un-presses it; only a change repaints, and only the button area.
    bool pressed = ButtonRect().contains(pos);
    if (pressed != FPressed) {
        FPressed = pressed;
        update(ButtonRect());
    }
}

void TInplaceEdit3D::StopTracking() {
    // Returns early when neither flag is set, so repeated calls do not repaint.
    if (!FTracking && !FPressed) return;
    FTracking = false;
    if (FPressed) {
        FPressed = false;
        update(ButtonRect());
    }
}

void TInplaceEdit3D::mousePressEvent(QMouseEvent* e) {
    QPoint pos = e->position().toPoint();
    // A left press on the button closes an open list; otherwise it starts tracking and list styles
    // drop down at once. The press is consumed either way, so the line edit does not move its
    // caret.
    if (e->button() == Qt::LeftButton && OverButton(pos)) {
        if (FListVisible) {
            CloseUp();
        } else {
            FTracking = true;
            TrackButton(pos);
            if (FActiveList) DropDown();
        }
        e->accept();
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void TInplaceEdit3D::mouseMoveEvent(QMouseEvent* e) {
    QPoint pos = e->position().toPoint();
    // The cursor is an arrow over the button and an I-beam over the text.
    setCursor(OverButton(pos) ? Qt::ArrowCursor : Qt::IBeamCursor);
    // While tracking or dragging, the event is consumed, so the line edit does not start a text
    // selection.
    if (FTracking || FListDrag) {
        if (FTracking) TrackButton(pos);
        if (FListVisible && FPopList) {
            // Dragged from the arrow onto the list: the list follows the pointer.
            QWidget* vp = FPopList->viewport();
            // Mapped through global coordinates because the list is a window of its own.
            QPoint lp = vp->mapFromGlobal(e->globalPosition().toPoint());
            if (vp->rect().contains(lp)) {
                // Entering the list ends button tracking and turns the gesture into a list drag,
                // and the row under the pointer becomes current.
                StopTracking();
                FListDrag = true;
                if (QListWidgetItem* it = FPopList->itemAt(lp)) FPopList->setCurrentItem(it);
            }
        }
        return;
    }
    QLineEdit::mouseMoveEvent(e);
}

void TInplaceEdit3D::mouseReleaseEvent(QMouseEvent* e) {
    QPoint pos = e->position().toPoint();
    // Callbacks below may delete the editor, so the guard is checked after each one before members
    // are touched.
    QPointer<TInplaceEdit3D> self(this);
    // A drag onto the list chooses the item under the pointer, reports it through OnPopClick and
    // closes the list. Released off the items, the list just closes with whatever is selected.
    if (FListDrag) {
        FListDrag = false;
        StopTracking();
        if (FListVisible && FPopList) {
            QWidget* vp = FPopList->viewport();
            QPoint lp = vp->mapFromGlobal(e->globalPosition().toPoint());
            QListWidgetItem* it = vp->rect().contains(lp) ? FPopList->itemAt(lp) : nullptr;
            if (it) {
                FPopList->setCurrentItem(it);
                if (OnPopClick) OnPopClick(it->text());
                if (!self) return;
            }
            CloseUp();
        }
        return;
    }
    // The pressed state is read before StopTracking clears it, so the ellipsis fires only when
    // released while drawn pressed.
    bool wasPressed = FPressed;
    StopTracking();
    if (e->button() == Qt::LeftButton) {
        switch (FEditStyle) {
            case TMOEditStyle::mesEllipsis:
                if (wasPressed && OnEditButtonClick) OnEditButtonClick();
                break;
            case TMOEditStyle::mesCheckBox:
                // When OnCheckClick is assigned, it decides the new state; otherwise the editor
                // toggles its own. This happens on any left release the editor gets, because the
                // whole editor is the button.
                FCheck = OnCheckClick ? OnCheckClick() : !FCheck;
                if (self) update();
                break;
            case TMOEditStyle::mesCalendar:
                // A release over the button opens the calendar; any left release while it is open
                // closes it.
                if (!FPopCalVisible && OverButton(pos))
                    ShowCalendar();
                else if (FPopCalVisible)
                    HideCalendar();
                break;
            default:
                break;
        }
        if (!self) return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

// --- Keyboard and focus -------------------------------------------------------------------

void TInplaceEdit3D::keyPressEvent(QKeyEvent* e) {
    const QString typed = e->text();
    // In a read-only drop list, a single printable character (not a control character or DEL) goes
    // to FindByFirstLetter, and the item it finds becomes both current and the text.
    if (FEditStyle == TMOEditStyle::mesDropList && FPopList && FPopList->count() > 0) {
        QList<uint> cps = typed.toUcs4();
        if (cps.size() == 1 && cps[0] >= 0x20 && cps[0] != 0x7F) {
            std::vector<std::string> items;
            for (const QString& s : FPopList->Items()) items.push_back(s.toStdString());
            int current = FPopList->currentRow();
            // The current row counts only when its item is selected; otherwise the search gets -1.
            int selected = current >= 0 && FPopList->item(current)->isSelected() ? current : -1;
            int found = FindByFirstLetter(items, selected, static_cast<char32_t>(cps[0]));
            // With no match, the key goes on to QLineEdit, which does not insert text into a
            // read-only edit.
            if (found >= 0) {
                FPopList->setCurrentRow(found);
                setText(FPopList->item(found)->text());
                e->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TInplaceEdit3D::focusInEvent(QFocusEvent* e) {
    // Re-arms LoseFocus for the next focus loss.
    FFocusLost = false;
    QLineEdit::focusInEvent(e);
    // Restores the spin button's visibility for the current style.
    if (FSpinButton) FSpinButton->setVisible(FEditStyle == TMOEditStyle::mesSpin);
}

void TInplaceEdit3D::LoseFocus() {
    if (FFocusLost) return;  // seen once already, through the application's filter
    FFocusLost = true;
    QPointer<TInplaceEdit3D> self(this);
    // OnKillFocus may delete the editor, so the drop-downs close only when it still exists.
    if (OnKillFocus) OnKillFocus();
    if (self) CloseUp();
    if (self) HideCalendar();
}

void TInplaceEdit3D::hideEvent(QHideEvent* e) {
    // The drop-downs are windows of their own: they must not stay behind a hidden editor.
    QLineEdit::hideEvent(e);
    CloseUp();
    HideCalendar();
}

// --- Drop-down list -----------------------------------------------------------------------

void TInplaceEdit3D::SelectItemOfText() {
    if (!FPopList) return;
    QList<QListWidgetItem*> hits = FPopList->findItems(text(), Qt::MatchExactly);
    // An empty text, or one that is not exactly an item, leaves no current row and no selection.
    if (!text().isEmpty() && !hits.isEmpty()) {
        FPopList->setCurrentItem(hits.first());
    } else {
        FPopList->setCurrentRow(-1);
        FPopList->clearSelection();
    }
}

void TInplaceEdit3D::DropDown() {
    // Does nothing when the list is already open or the style has no list.
    if (FListVisible || !FActiveList) return;
    TPopListBox* list = FActiveList;
    // The list is a window of its own, so the editor's font and base colour are copied to it.
    list->setFont(font());
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Base));
    list->setPalette(pal);
    // Rows no lower than the font needs.
    QFontMetrics fm(font());
    list->SetItemHeight(std::max(kPopListItemHeight, fm.height()));
    // Items are reloaded from the column on every drop, so changes the handlers made on an earlier
    // drop do not carry over.
    list->SetItems(FConfig.ListStrings);
    QPointer<TInplaceEdit3D> self(this);
    // OnDropDown2 may adjust the list widget directly. OnDropDown gets a copy of the items, and
    // the list is reloaded only if it changed them. Either may delete the editor, which is checked
    // after each.
    if (OnDropDown2) OnDropDown2(list);
    if (!self) return;
    if (OnDropDown) {
        QStringList items = list->Items();
        OnDropDown(items);
        if (!self) return;
        if (items != list->Items()) list->SetItems(items);
    }
    // The current item is chosen after the handlers, so it matches the final items.
    SelectItemOfText();
    // The width is the editor's width or the widest item plus 8, whichever is more. A scroll bar
    // is added when the rows exceed kPopListMaxRows: 10 items need 11 rows and fit, while 11 items
    // need 12. The frame is taken off first and added back in setGeometry.
    int frame = 2 * list->frameWidth();
    int w = width() - frame;
    for (const QString& s : list->Items()) w = std::max(w, fm.horizontalAdvance(s) + 8);
    if (list->count() + 1 > kPopListMaxRows)
        w += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    int h = PopListHeight(list->ItemHeight(), list->count());
    QPoint p = mapToGlobal(QPoint(0, 0));
    // Placed at the editor's left edge in global coordinates, below the editor unless the screen
    // bottom cuts it off.
    int y = PopupTop(p.y(), height(), h, ScreenBottom(this));
    list->setGeometry(p.x(), y, w + frame, h);
    list->show();
    FListVisible = true;
    update();
    // Focus stays in the editor, so typing and focus loss are still handled here while the list is
    // open.
    setFocus();
    // Starts the application-wide filter, so a press outside closes the list.
    WatchPopups();
}

void TInplaceEdit3D::CloseUp() {
    // Does nothing when the list is not open, so every caller may call it freely.
    if (!FListVisible) return;
    StopTracking();
    FListDrag = false;
    // The selected item, if there is one, becomes the text; with no selection the text is left
    // alone. OnListBoxClick runs last, after the list is hidden and the filter updated, with that
    // text or an empty string.
    QString text;
    if (FPopList) {
        text = FPopList->SelectedText();
        if (!text.isEmpty()) setText(text);
        FPopList->hide();
    }
    FListVisible = false;
    update();
    WatchPopups();
    if (OnListBoxClick) OnListBoxClick(text);
}

// --- Calendar drop-down -------------------------------------------------------------------

TMOInplaceCalender* TInplaceEdit3D::Calendar() const {
    return FCalendar;
}
TMOPopupPanel* TInplaceEdit3D::PopCalPanel() const {
    return FPopCalPanel;
}

void TInplaceEdit3D::ShowCalendar() {
    const TMOMonthCalColors& colors = FConfig.CalColors;
    // The popup is built only when none exists; calling again while it is open only refocuses the
    // editor and updates the title.
    if (!FPopCalPanel) {
        QPoint p = mapToGlobal(QPoint(0, 0));
        auto* popup = new TMOPopupPanel(this);
        popup->setObjectName("FPopCalPanel");
        popup->setFont(font());  // a window of its own: the editor's font does not reach it
        FPopCalPanel = popup;
        int f = popup->frameWidth();
        // Fills a widget's background with a colour from the column's 0xAARRGGBB settings.
        auto fill = [](QWidget* w, uint32_t argb) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Window, ArgbColor(argb));
            w->setPalette(pal);
            w->setAutoFillBackground(true);
        };

        auto* back = new QWidget(popup);
        back->setObjectName("FBackPanel");
        back->setGeometry(f, f, kCalendarWidth, kTitleHeight);
        fill(back, colors.TitleBackColor);
        FBackPanel = back;

        auto* status = new TMOStatusPanel(popup);
        status->setObjectName("FStatusPanel");
        status->setGeometry(f, f + kTitleHeight + kCalendarHeight, kCalendarWidth, kStatusHeight);
        fill(status, colors.MonthBackColor);
        QFont bold = status->font();
        bold.setBold(true);
        status->setFont(bold);
        // The status strip shows today's date as FormatEraDate writes it; double-clicking it moves
        // the calendar to today.
        status->setText(QStringLiteral("今日: ") +
                        QString::fromStdString(FormatEraDate(ToCalDate(QDate::currentDate()))));
        status->setToolTip(QStringLiteral("ここをダブルクリックすると\n今日に移動します。"));
        status->OnDblClick = [this] { GoToToday(); };
        FStatusPanel = status;

        auto* cal = new TMOInplaceCalender(popup);
        cal->setObjectName("FCalendar");
        cal->setGeometry(f, f + kTitleHeight, kCalendarWidth, kCalendarHeight);
        cal->SetColor(ArgbColor(colors.MonthBackColor));
        cal->SetFixedColor(ArgbColor(colors.MonthFixedColor));
        cal->SetWeekEndColor(ArgbColor(colors.WeekEndColor));
        cal->SetSaturDayColor(ArgbColor(colors.SaturDayColor));
        cal->SetDayTextColor(ArgbColor(colors.DayTextColor));
        // Every calendar change rewrites the title, and a mouse release may close the popup (see
        // CalendarMouseUp).
        cal->OnChange = [this] { UpdateTitle(); };
        cal->OnMouseUp = [this](const QMouseEvent& e) { CalendarMouseUp(e); };
        // Opens on the date kept from LoadCell or from the last close.
        cal->SetDate(FDate);
        FCalendar = cal;

        // Holds the three strips stacked, 160 by 140 pixels, plus the frame on each side.
        popup->resize(kCalendarWidth + 2 * f,
                      kCalendarHeight + kTitleHeight + kStatusHeight + 2 * f);

        struct Nav {
            int left;
            TNavGlyph glyph;
            const char* hint;
            void (TMOInplaceCalender::*step)();
        };
        // Two buttons at the left of the title strip and two at the right: 160-31 is 129 and
        // 160-17 is 143, so the last button ends 3 pixels from the right edge.
        const Nav navs[] = {
            {0, TNavGlyph::PrevYear, "前年", &TMOInplaceCalender::PrevYear},
            {kNavButtonSize, TNavGlyph::PrevMonth, "前月", &TMOInplaceCalender::PrevMonth},
            {kCalendarWidth - 31, TNavGlyph::NextMonth, "翌月", &TMOInplaceCalender::NextMonth},
            {kCalendarWidth - 17, TNavGlyph::NextYear, "翌年", &TMOInplaceCalender::NextYear},
        };
        int i = 0;
        for (const Nav& n : navs) {
            auto* b = new TMOSpeedButton(back);
            b->setObjectName(QStringLiteral("FButton%1").arg(i++));
            b->setGeometry(n.left, 5, kNavButtonSize, kNavButtonSize);
            b->SetGlyph(NavGlyph(n.glyph));
            b->setToolTip(QString::fromUtf8(n.hint));
            // The slot reaches the calendar through a QPointer and calls the step through a member
            // pointer, so a click after the calendar is gone does nothing.
            QPointer<TMOInplaceCalender> target(cal);
            auto step = n.step;
            connect(b, &TMOSpeedButton::clicked, cal, [target, step] {
                if (target) (target.data()->*step)();
            });
        }

        auto* title = new QLabel(back);
        title->setObjectName("FTitleLabel");
        title->setAlignment(Qt::AlignCenter);
        // The title fills the space between the navigation buttons, from x 29 to 131.
        title->setGeometry(29, 7, kCalendarWidth - 58, 15);
        QFont tf = title->font();
        tf.setBold(true);
        title->setFont(tf);
        QPalette tp = title->palette();
        tp.setColor(QPalette::WindowText, ArgbColor(colors.TitleTextColor));
        title->setPalette(tp);
        FTitleLabel = title;

        // Placed like the list: under the editor, or above it when the screen has no room below.
        int y = PopupTop(p.y(), height(), popup->height(), ScreenBottom(this));
        popup->move(p.x(), y);
        popup->show();
        FPopCalVisible = true;
        WatchPopups();
    }
    // Focus returns to the editor only when it can take focus and is visible.
    if (focusPolicy() != Qt::NoFocus && isVisible()) setFocus();
    UpdateTitle();
}

void TInplaceEdit3D::HideCalendar() {
    // Does nothing when no popup exists.
    if (!FPopCalPanel) return;
    // Any widget grabbing the mouse, such as a navigation button held down, releases it before the
    // popup goes.
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    // The calendar's date is kept for the next open and for the text.
    if (FCalendar) FDate = FCalendar->Date();
    TMOPopupPanel* popup = FPopCalPanel;
    // The pointers are cleared before the hide, so any event the hide sends finds no calendar.
    FPopCalPanel = nullptr;
    FCalendar = nullptr;
    FBackPanel = nullptr;
    FStatusPanel = nullptr;
    FTitleLabel = nullptr;
    popup->hide();
    popup->deleteLater();  // it may be inside one of its own mouse events
    FPopCalVisible = false;
    WatchPopups();
    // The mask and the text are always rewritten from FDate, even when the date did not change.
    SetDateText();
}

void TInplaceEdit3D::SetDateText() {
    setInputMask(QString::fromStdString(DateInputMask(FConfig.DateFormat, FDateStyle)));
    setText(
        QString::fromStdString(FormatDateText(ToCalDate(FDate), FConfig.DateFormat, FDateStyle)));
}

void TInplaceEdit3D::UpdateTitle() {
    if (!FTitleLabel || !FCalendar) return;
    // The year is padded to four digits and followed by the month: year 987 and month 3 give 0987
    // and 3 inside the fixed marks.
    FTitleLabel->setText(QStringLiteral("%1年%2月")
                             .arg(FCalendar->Year(), 4, 10, QLatin1Char('0'))
                             .arg(FCalendar->Month()));
}

void TInplaceEdit3D::GoToToday() {
    if (!FCalendar) return;
    // Moves the calendar to today's date; the popup stays open.
    FCalendar->SetDate(QDate::currentDate());
    UpdateTitle();
}

void TInplaceEdit3D::CalendarMouseUp(const QMouseEvent& e) {
    // A plain left click: no modifier key, and no other button still held.
    if (!FCalendar || e.button() != Qt::LeftButton || e.modifiers() != Qt::NoModifier ||
        e.buttons() != Qt::NoButton)
        return;
    std::optional<TCalCell> cell = FCalendar->CellAt(e.position().toPoint());
    // Only a cell below row 0 with non-empty text closes the popup.
    if (cell && cell->Row > 0 && !FCalendar->GetCellText(cell->Col, cell->Row).isEmpty())
        HideCalendar();
}

// --- Clicks elsewhere close the drop-downs ------------------------------------------------

void TInplaceEdit3D::WatchPopups() {
    // One application-wide filter is kept while the list or the calendar is open and removed when
    // both are closed; FWatching stops it from being installed twice.
    bool want = FListVisible || FPopCalVisible;
    if (want == FWatching) return;
    if (want)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    FWatching = want;
}

bool TInplaceEdit3D::InsidePopups(QWidget* w) const {
    // Only the calendar popup counts here; eventFilter tests the list separately.
    return FPopCalPanel && (w == FPopCalPanel || FPopCalPanel->isAncestorOf(w));
}

bool TInplaceEdit3D::eventFilter(QObject* watched, QEvent* e) {
    // A menu takes the focus only while it is open: the editor keeps it.
    if (watched == this && e->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
        QPointer<TInplaceEdit3D> self(this);
        LoseFocus();
        // Returning true stops the event when the editor was deleted.
        return !self;  // deleted by the owner's event: nothing more may see it
    }
    // While the filter is installed on qApp, presses anywhere in the application arrive here.
    if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        bool inEditor = w == this || isAncestorOf(w);
        bool inCalendar = InsidePopups(w);
        bool inList = FPopList && (w == FPopList || FPopList->isAncestorOf(w));
        // A press outside the editor and the calendar closes the calendar. It also closes the
        // list, unless it fell on the list, whose own release closes it.
        if (!inEditor && !inCalendar) {
            QPointer<TInplaceEdit3D> self(this);
            if (FPopCalVisible) HideCalendar();
            if (self && FListVisible && !inList) CloseUp();
        }
    }
    return QLineEdit::eventFilter(watched, e);
}

}  // namespace krv
