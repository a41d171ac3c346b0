#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "WriteValue.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace krv {

// Result procedure of an overlay: 1 for OK and Enter, 0 for Cancel, and the value (none for
// the confirmation, a number for the number entry, a text for the text entry).
using TModalProc = std::function<void(int result, const TWriteValue& value)>;

// The overlays a graphic screen asks with before it writes: a confirmation, a number entry
// within limits and a text entry. The form itself is never shown: Init moves its three
// panels onto the screen control, and each question shows one of them centred over the
// visible part of it.
class TFormExt : public QWidget {
    Q_OBJECT
public:
    explicit TFormExt(QWidget* owner = nullptr);
    ~TFormExt() override;

    // Moves the three panels onto AParent and hides them.
    void Init(QWidget* AParent);
    // The questions; visible is the rectangle of the parent to centre on (an invalid one:
    // the parent's visible part).
    void InputExp(const QString& title, const QString& msg, TModalProc ModalProc,
                  QRect visible = {});
    void InputNum(const QString& title, double min, double max, int32_t digits,
                  TModalProc ModalProc, QRect visible = {});
    void InputStr(const QString& title, TModalProc ModalProc, QRect visible = {});
    // An overlay is open.
    bool ShowEdit() const;
    // Hides every overlay without calling its result procedure.
    void HideEditor();
    // Rounds the number entry to fDigits decimals and checks it against the limits; false
    // shows "入力した値が範囲外です".
    bool CheckInputNum();

    int32_t fDigits = 0;
    double fMin = kNoLimit;
    double fMax = kNoLimit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnOKCancelClick(int tag);
    void edtInputNumExit();
    void Open(QFrame* panel, TModalProc proc, QRect visible, QWidget* focus);
    void HidePanels();

    QPointer<QWidget> fParent;
    QPointer<QFrame> RectangleExp;
    QPointer<QFrame> RectangleNum;
    QPointer<QFrame> RectangleStr;
    QLabel* lblTitleExp = nullptr;
    QLabel* lblMsgExp = nullptr;
    QPushButton* btnOKExp = nullptr;
    QLabel* lblTitleNum = nullptr;
    QLineEdit* edtInputNum = nullptr;
    QLabel* lblMinValue = nullptr;
    QLabel* lblMaxValue = nullptr;
    QLabel* lblErrorNum = nullptr;
    QLabel* lblTitleStr = nullptr;
    QLineEdit* edtInputStr = nullptr;
    TModalProc fModalProc;
};

// The overlay form the screen controls share; created and owned by the first of them.
extern TFormExt* gExtForm;

}  // namespace krv
