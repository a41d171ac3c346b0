/*
 * Builds and runs the shared overlay panels that a screen uses to ask before it writes: a
 * confirmation, a number entry and a text entry. The constructor builds each panel as a hidden
 * outer frame holding a bordered inner box, and wires every OK or Enter button to tag 1 and every
 * Cancel button to tag 0. Init moves the panels onto the screen control. Each Input call fills its
 * panel, stores the result procedure and opens the panel centred and focused. A button click
 * checks the number entry, gathers the value, hides all panels and then calls the stored procedure
 * once.
 */
#include "FormExt.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegion>
#include <QValidator>
#include <algorithm>
#include <exception>

#include "DebugLog.h"
#include "NumberText.h"

namespace krv {

// The destructor clears this only if it still names the form being destroyed.
TFormExt* gExtForm = nullptr;

namespace {

// Accepts what can still become a number: "", "-", "." or a complete decimal number made
// of "-.0123456789". Anything else leaves the edit as it was.
class TNumValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        if (input.isEmpty() || input == QLatin1String("-") || input == QLatin1String("."))
            return Acceptable;
        // Characters are checked before any parse, so a letter is refused without calling
        // ParseDecimal.
        for (const QChar c : input) {
            if (!QStringLiteral("-.0123456789").contains(c)) return Invalid;
        }
        double v = 0;
        return ParseDecimal(input.toStdString(), v) ? Acceptable : Invalid;
    }
};

// Starts hidden until Open shows it; Open centres the panel using this fixed size, not the inner
// box's.
QFrame* OuterPanel(QWidget* owner, const char* name, int w, int h) {
    auto* outer = new QFrame(owner);
    outer->setObjectName(name);
    outer->setFrameShape(QFrame::NoFrame);
    outer->setFixedSize(w, h);
    outer->hide();
    return outer;
}

QFrame* InnerBox(QFrame* outer, const char* name, int w, int h) {
    auto* inner = new QFrame(outer);
    inner->setObjectName(name);
    inner->setGeometry(0, 0, w, h);
    // A style sheet with a border paints no background unless it names one: without it the
    // screen shows through between the controls.
    inner->setAutoFillBackground(true);
    // The selector names this box only, so the labels and buttons inside do not inherit the
    // border.
    inner->setStyleSheet(
        QStringLiteral(
            "#%1 { background-color: palette(window); border: 3px solid palette(dark); }")
            .arg(QLatin1String(name)));
    return inner;
}

QLabel* Label(QWidget* box, const char* name, QRect geo, const QString& text = {}) {
    auto* l = new QLabel(text, box);
    l->setObjectName(name);
    l->setGeometry(geo);
    return l;
}

QLabel* Title(QWidget* box, const char* name, int w) {
    // Inside the 3-unit border with the message's padding on both sides.
    QLabel* l = Label(box, name, QRect(8, 3, w - 16, 41));
    QFont f = l->font();
    f.setPointSize(14);
    l->setFont(f);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The bottom rule separates the title from the message or edit below it.
    l->setStyleSheet(QStringLiteral("border-bottom: 1px solid black;"));
    return l;
}

QPushButton* Button(QWidget* box, const char* name, QRect geo, const QString& text) {
    auto* b = new QPushButton(text, box);
    b->setObjectName(name);
    b->setGeometry(geo);
    return b;
}

// The parent's part on the screen, or all of it when nothing is shown yet.
QRect VisibleRect(const QWidget* parent) {
    // The visible region is empty while the parent is hidden or fully covered, and then the whole
    // rect is used instead.
    const QRect r = parent->visibleRegion().boundingRect();
    return r.isEmpty() ? parent->rect() : r;
}

}  // namespace

TFormExt::TFormExt(QWidget* owner) : QWidget(owner, Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("FormExt"));
    resize(574, 559);
    // The tag property only mirrors the number; btnOKCancelClick receives the tag from the
    // lambda's capture, not from the property.
    auto connectButton = [this](QPushButton* b, int tag) {
        b->setProperty("tag", tag);
        connect(b, &QPushButton::clicked, this, [this, tag] { btnOKCancelClick(tag); });
    };

    // Each panel is an outer frame with an inner box of the same width but lower height at its
    // top; controls are placed in the inner box's coordinates.
    RectangleExp = OuterPanel(this, "RectangleExp", 193, 241);
    QFrame* exp = InnerBox(RectangleExp, "RectangleExp1", 193, 137);
    lblTitleExp = Title(exp, "lblTitleExp", 193);
    lblMsgExp = Label(exp, "lblMsgExp", QRect(8, 44, 177, 40));
    lblMsgExp->setWordWrap(true);
    lblMsgExp->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    btnOKExp = Button(exp, "btnOKExp", QRect(16, 96, 81, 25), QStringLiteral("OK"));
    // Tag 1 means OK and tag 0 means Cancel, and the result procedure receives the same numbers.
    connectButton(btnOKExp, 1);
    connectButton(Button(exp, "btnCancelExp", QRect(104, 96, 81, 25), QStringLiteral("Cancel")), 0);

    RectangleNum = OuterPanel(this, "RectangleNum", 201, 297);
    QFrame* num = InnerBox(RectangleNum, "RectangleNum1", 201, 193);
    lblTitleNum = Title(num, "lblTitleNum", 201);
    edtInputNum = new QLineEdit(num);
    edtInputNum->setObjectName(QStringLiteral("edtInputNum"));
    edtInputNum->setGeometry(16, 56, 169, 25);
    edtInputNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtInputNum->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The validator is parented to the edit, so it is destroyed with the edit.
    edtInputNum->setValidator(new TNumValidator(edtInputNum));
    // The filter lets a loss of focus check the entry at once, before any button is pressed.
    edtInputNum->installEventFilter(this);
    Label(num, "lblMinItem", QRect(25, 88, 40, 33), QStringLiteral("Min:"));
    lblMinValue = Label(num, "lblMinValue", QRect(64, 88, 113, 33));
    lblMinValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label(num, "lblMaxItem", QRect(25, 120, 40, 33), QStringLiteral("Max:"));
    lblMaxValue = Label(num, "lblMaxValue", QRect(64, 120, 113, 33));
    lblMaxValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The error label sits just under the edit, partly over the Min row, and stays hidden until a
    // check fails.
    lblErrorNum = Label(num, "lblErrorNum", QRect(16, 80, 169, 25));
    lblErrorNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblErrorNum->setStyleSheet(QStringLiteral("color: red;"));
    lblErrorNum->hide();
    QPushButton* enterNum =
        Button(num, "btnEnterNum", QRect(16, 160, 81, 25), QStringLiteral("Enter"));
    connectButton(enterNum, 1);
    connectButton(Button(num, "btnCancelNum", QRect(104, 160, 81, 25), QStringLiteral("Cancel")),
                  0);
    // Return in the edit clicks Enter, so it goes through the same check and result path as the
    // button.
    connect(edtInputNum, &QLineEdit::returnPressed, enterNum, &QPushButton::click);

    RectangleStr = OuterPanel(this, "RectangleStr", 265, 265);
    QFrame* str = InnerBox(RectangleStr, "RectangleStr1", 265, 137);
    lblTitleStr = Title(str, "lblTitleStr", 265);
    edtInputStr = new QLineEdit(str);
    edtInputStr->setObjectName(QStringLiteral("edtInputStr"));
    edtInputStr->setGeometry(16, 56, 233, 25);
    QPushButton* enterStr =
        Button(str, "btnEnterStr", QRect(80, 96, 81, 25), QStringLiteral("Enter"));
    connectButton(enterStr, 1);
    connectButton(Button(str, "btnCancelStr", QRect(168, 96, 81, 25), QStringLiteral("Cancel")), 0);
    connect(edtInputStr, &QLineEdit::returnPressed, enterStr, &QPushButton::click);
}

TFormExt::~TFormExt() {
    // A form that is no longer the registered one leaves the global alone.
    if (gExtForm == this) gExtForm = nullptr;
    // The panels live on the screen control: take them with the form.
    if (RectangleNum != nullptr) edtInputNum->removeEventFilter(this);
    // The panels may have been reparented, so they are deleted explicitly; a QPointer that is
    // already null deletes nothing.
    delete RectangleExp.data();
    delete RectangleNum.data();
    delete RectangleStr.data();
}

// Until this runs, the panels' parent is the form itself, and Open shows them without centring
// them.
void TFormExt::Init(QWidget* AParent) {
    fParent = AParent;
    // A panel that has already been destroyed leaves a null pointer here and is skipped.
    for (QFrame* p : {RectangleExp.data(), RectangleNum.data(), RectangleStr.data()}) {
        if (p == nullptr) continue;
        p->setParent(AParent);
        p->hide();
    }
}

void TFormExt::HidePanels() {
    for (QFrame* p : {RectangleExp.data(), RectangleNum.data(), RectangleStr.data()}) {
        if (p != nullptr) p->hide();
    }
}

// The procedure is replaced first, so a question opened over another one drops the earlier
// procedure without calling it.
void TFormExt::Open(QFrame* panel, TModalProc proc, QRect visible, QWidget* focus) {
    fModalProc = std::move(proc);
    HidePanels();
    if (panel == nullptr) return;
    if (QWidget* parent = panel->parentWidget(); parent != nullptr && parent != this) {
        const QRect area = visible.isValid() ? visible : VisibleRect(parent);
        // Example: area (0,0,800,600) has centre (399,299); a 193x241 panel then goes to (399-96,
        // 299-120) = (303,179).
        panel->move(area.center() - QPoint(panel->width() / 2, panel->height() / 2));
    }
    panel->show();
    panel->raise();
    // Focus goes to the given button or edit, so Enter or typing works at once.
    focus->setFocus();
}

void TFormExt::InputExp(const QString& title, const QString& msg, TModalProc ModalProc,
                        QRect visible) {
    lblTitleExp->setText(title);
    lblMsgExp->setText(msg);
    Open(RectangleExp, std::move(ModalProc), visible, btnOKExp);
}

void TFormExt::InputNum(const QString& title, double min, double max, int32_t digits,
                        TModalProc ModalProc, QRect visible) {
    lblTitleNum->setText(title);
    // Example: digits 20 gives 15 decimals, and -1 gives 0.
    fDigits = std::clamp(digits, 0, 15);
    fMin = min;
    fMax = max;
    edtInputNum->clear();
    // A limit at or above kNoLimit shows as "-"; any other limit shows with fDigits decimals.
    auto limit = [this](double v) {
        return v >= kNoLimit ? QStringLiteral("-")
                             : QString::fromStdString(FormatFixed(v, fDigits));
    };
    lblMinValue->setText(limit(min));
    lblMaxValue->setText(limit(max));
    // An error from an earlier question is removed so it does not show on this one.
    lblErrorNum->clear();
    lblErrorNum->hide();
    Open(RectangleNum, std::move(ModalProc), visible, edtInputNum);
}

void TFormExt::InputStr(const QString& title, TModalProc ModalProc, QRect visible) {
    lblTitleStr->setText(title);
    edtInputStr->clear();
    Open(RectangleStr, std::move(ModalProc), visible, edtInputStr);
}

// isHidden is used rather than isVisible, so a panel counts as open even while its parent is
// hidden.
bool TFormExt::ShowEdit() const {
    for (const QFrame* p : {RectangleExp.data(), RectangleNum.data(), RectangleStr.data()}) {
        if (p != nullptr && !p->isHidden()) return true;
    }
    return false;
}

void TFormExt::HideEditor() {
    // The procedure is dropped, so the hidden question never delivers an answer.
    fModalProc = nullptr;
    HidePanels();
}

bool TFormExt::CheckInputNum() {
    lblErrorNum->clear();
    lblErrorNum->hide();
    // When the number panel is not open, the check passes, so the confirmation and text entry go
    // straight through.
    if (RectangleNum == nullptr || RectangleNum->isHidden()) return true;
    double v = 0;
    bool ok = ParseDecimal(edtInputNum->text().toStdString(), v);
    if (ok) {
        // The rounded text is what is tested and what is passed on.
        const std::string rounded = FormatFixed(v, fDigits);
        edtInputNum->setText(QString::fromStdString(rounded));
        ok = ParseDecimal(rounded, v);
    }
    // Example: with 1 decimal the text "2.96" becomes "3.0", so against a maximum of 2.99 it fails
    // even though 2.96 would not.
    if (ok && WithinLimits(v, fMin, fMax)) return true;
    // Focus returns to the edit so the entry can be corrected in place.
    edtInputNum->setFocus();
    lblErrorNum->setText(QString::fromUtf8(kOutOfRangeText));
    lblErrorNum->show();
    return false;
}

void TFormExt::edtInputNumExit() {
    CheckInputNum();
}

bool TFormExt::eventFilter(QObject* watched, QEvent* event) {
    // A focus loss on the number edit checks it at once, so a value out of range is flagged before
    // any button is pressed.
    if (watched == edtInputNum && event->type() == QEvent::FocusOut) edtInputNumExit();
    // The event is never consumed, so normal focus handling still follows.
    return QWidget::eventFilter(watched, event);
}

void TFormExt::btnOKCancelClick(int tag) {
    // Stays empty for Cancel and for the confirmation.
    TWriteValue value;
    if (tag == 1) {
        // A failed number check leaves the panel open with its procedure, waiting for a corrected
        // entry.
        if (!CheckInputNum()) return;
        if (RectangleNum != nullptr && !RectangleNum->isHidden()) {
            double v = 0;
            // The edit now holds the rounded text, so the rounded value is what gets passed on.
            value = ParseDecimal(edtInputNum->text().toStdString(), v) ? v : 0.0;
        } else if (RectangleStr != nullptr && !RectangleStr->isHidden()) {
            value = edtInputStr->text().toStdString();
        }
    }
    // Runs once; the procedure may open the next overlay.
    TModalProc proc = std::move(fModalProc);
    // A moved-from std::function has an unspecified state, so it is set to null explicitly before
    // the procedure can store a new one.
    fModalProc = nullptr;
    HidePanels();
    if (!proc) return;
    // This runs from the button's click handler, so exceptions are caught and logged here instead
    // of leaving it.
    try {
        proc(tag, value);
    } catch (const std::exception& e) {
        DebugLog("overlay result: %s", e.what());
    } catch (...) {
        DebugLog("overlay result: unknown exception");
    }
}

}  // namespace krv
