// The overlay input form over a screen control: questions, the number check and answers.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <memory>
#include <optional>

#include "FormExt.h"
#include "QtTestMain.h"

namespace krv {

namespace {

// Stands for a screen: every pixel it paints is red.
class TRedScreen : public QWidget {
protected:
    // Fills the whole widget, so any pixel the form leaves unpainted shows red in a grab;
    // innerBoxIsFilled depends on the box fill being a different colour.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

}  // namespace

// Qt Test runs init before and cleanup after every private slot, and once per data row, so each
// case starts with a fresh host, a fresh form, no answer and a zero call count.
class OverlayTest : public QObject {
    Q_OBJECT

private:
    // One recorded call of the procedure, holding the result code and value exactly as they were
    // passed in.
    struct TAnswer {
        int result = -1;
        TWriteValue value;
    };

    std::unique_ptr<QWidget> host;
    std::unique_ptr<TFormExt> form;
    // Stays empty until the procedure runs; the tests dereference it only on paths where calls has
    // just been compared with 1.
    std::optional<TAnswer> answer;
    // Separates "called once" from "never called": Cancel is expected to give 1, while a rejected
    // number or HideEditor must leave it at 0.
    int calls = 0;

    // Each call overwrites answer with the latest result and value and increments calls; the
    // lambda captures this, so it can run only while the test object exists.
    TModalProc Proc() {
        return [this](int result, const TWriteValue& value) {
            answer = TAnswer{result, value};
            ++calls;
        };
    }
    template <typename T>
    T* Find(const char* name) {
        // Searches all descendants of the host, because the panels are children of the host rather
        // than of the form; a missing name aborts the whole run with qFatal, so callers never get
        // null.
        T* w = host->findChild<T*>(QLatin1String(name));
        if (w == nullptr) qFatal("no %s", name);
        return w;
    }
    QLineEdit* Num() { return Find<QLineEdit>("edtInputNum"); }
    // QTest::mouseClick presses and releases the left button on the button, so the button's
    // clicked handling runs synchronously inside this call.
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    // Keys as a user types them: the validator sees every keystroke.
    void Type(QLineEdit* edit, const QString& text) {
        for (const QChar c : text) {
            // Only a key press carrying the character as text is sent, with key code 0; the edit
            // inserts that text, so its validator accepts or rejects each character one at a time.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }

private slots:
    void init() {
        // The host is sized and the form attached with Init before show, so the panels already
        // exist as hidden children when the host first appears.
        host = std::make_unique<TRedScreen>();
        host->resize(800, 600);
        form = std::make_unique<TFormExt>();
        form->Init(host.get());
        host->show();
        answer.reset();
        calls = 0;
    }
    void cleanup() {
        // The form is destroyed before the host; parentGoesFirst checks the reverse order
        // separately.
        form.reset();
        host.reset();
    }

    void panelsLiveOnTheParentHiddenAndCentred() {
        // With no open question ShowEdit is false. The number panel is a direct child of the host
        // with a fixed 201x297 size. A rect passed to InputNum centres the panel on that rect's
        // centre, (400, 250). A following InputStr hides it and centres the text panel on the
        // host, (400, 300).
        QVERIFY(!form->ShowEdit());
        auto* panel = Find<QWidget>("RectangleNum");
        QCOMPARE(panel->parentWidget(), host.get());
        QCOMPARE(panel->size(), QSize(201, 297));
        QVERIFY(panel->isHidden());
        form->InputNum("Level", 0, 100, 0, Proc(), QRect(200, 100, 400, 300));
        QVERIFY(form->ShowEdit());
        QCOMPARE(panel->geometry().center(), QRect(200, 100, 400, 300).center());
        form->InputStr("Name", Proc());
        QVERIFY(panel->isHidden());
        QCOMPARE(Find<QWidget>("RectangleStr")->geometry().center(), host->rect().center());
    }

    void limitTexts_data() {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("minText");
        QTest::addColumn<QString>("maxText");
        // kNoLimit and a max as large as 2e201 both show "-" instead of a number.
        QTest::newRow("none") << kNoLimit << 2e201 << 2 << "-"
                              << "-";
        // Limits are formatted with the given digits: -1.5 at 2 digits becomes "-1.50". At 0
        // digits 10.4 becomes "10".
        QTest::newRow("digits") << -1.5 << 100.0 << 2 << "-1.50"
                                << "100.00";
        QTest::newRow("whole") << 0.0 << 10.4 << 0 << "0"
                               << "10";
    }
    void limitTexts() {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, digits);
        // No rect is passed, so the panel takes its default placement; only the limit labels are
        // checked.
        form->InputNum("T", min, max, digits, Proc());
        QFETCH(QString, minText);
        QFETCH(QString, maxText);
        QCOMPARE(Find<QLabel>("lblMinValue")->text(), minText);
        QCOMPARE(Find<QLabel>("lblMaxValue")->text(), maxText);
    }

    void numberEntry_data() {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("rounded") << kNoLimit << kNoLimit << 2 << "3.14159" << true << 3.14
                                 << "3.14";
        QTest::newRow("lower inclusive") << 0.0 << 100.0 << 0 << "0" << true << 0.0 << "0";
        QTest::newRow("upper inclusive") << 0.0 << 100.0 << 0 << "100" << true << 100.0 << "100";
        // Rounding comes before the range check: 100.001 at 2 digits becomes 100.00, which equals
        // the max, so it is accepted.
        QTest::newRow("rounded into range")
            << 0.0 << 100.0 << 2 << "100.001" << true << 100.0 << "100.00";
        // A rejected value is still reformatted, here 101 to "101.00", and the panel stays open.
        QTest::newRow("above") << 0.0 << 100.0 << 2 << "101" << false << 0.0 << "101.00";
        QTest::newRow("below") << 0.0 << 100.0 << 0 << "-1" << false << 0.0 << "-1";
        // An empty edit and a lone sign are rejected with the same out-of-range message, even
        // without limits.
        QTest::newRow("empty") << kNoLimit << kNoLimit << 0 << "" << false << 0.0 << "";
        QTest::newRow("only a sign") << kNoLimit << kNoLimit << 0 << "-" << false << 0.0 << "-";
        // At 1 digit, -123456.78 rounds to -123456.8, both in the passed double and in the edit's
        // text.
        QTest::newRow("no limits")
            << kNoLimit << kNoLimit << 1 << "-123456.78" << true << -123456.8 << "-123456.8";
    }
    void numberEntry() {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, digits);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        form->InputNum("T", min, max, digits, Proc());
        // Either the edit has focus or no widget has focus at all; the window is not activated
        // here.
        QVERIFY(Num()->hasFocus() || !QApplication::focusWidget());
        Type(Num(), typed);
        // Enter rounds the text, checks the range, and then either calls the procedure or shows
        // the error.
        Click("btnEnterNum");
        QFETCH(QString, shown);
        QFETCH(double, value);
        QCOMPARE(Num()->text(), shown);
        auto* error = Find<QLabel>("lblErrorNum");
        // Accepted: exactly one call with result 1 and a double, and the panel closes. Rejected:
        // no call, the panel stays, and the error label is visible with a fixed message.
        if (accepted) {
            QCOMPARE(calls, 1);
            QCOMPARE(answer->result, 1);
            QCOMPARE(std::get<double>(answer->value), value);
            QVERIFY(!form->ShowEdit());
        } else {
            QCOMPARE(calls, 0);
            QVERIFY(form->ShowEdit());
            QVERIFY(!error->isHidden());
            QCOMPARE(error->text(), QString::fromUtf8("入力した値が範囲外です"));
        }
    }

    void keystrokes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        // The second point is dropped, giving "1.5" from "1.5.".
        QTest::newRow("second point") << "1.5."
                                      << "1.5";
        QTest::newRow("letters") << "1a2"
                                 << "12";
        QTest::newRow("blank") << "1 2"
                               << "12";
        QTest::newRow("inner sign") << "1-"
                                    << "1";
        // Per these rows, a point may open the number and a sign is allowed only first; blanks,
        // letters and the exponent letter e are dropped.
        QTest::newRow("leading point") << ".5"
                                       << ".5";
        QTest::newRow("sign then digits") << "-42"
                                          << "-42";
        QTest::newRow("exponent letter") << "1e5"
                                         << "15";
    }
    // Points of each inner box that no control covers (between, beside and above the
    // buttons, next to the title): the screen must not show through.
    void innerBoxIsFilled_data() {
        // Each row names one inner box and points given in that box's own coordinates.
        QTest::addColumn<QString>("inner");
        QTest::addColumn<QList<QPoint>>("points");
        QTest::newRow("confirmation")
            << "RectangleExp1" << QList<QPoint>{{100, 110}, {8, 110}, {188, 110}, {100, 130}};
        QTest::newRow("number") << "RectangleNum1"
                                << QList<QPoint>{{100, 172}, {8, 100}, {190, 140}, {8, 60}};
        QTest::newRow("text") << "RectangleStr1"
                              << QList<QPoint>{{164, 108}, {30, 108}, {8, 60}, {250, 130}};
    }
    void innerBoxIsFilled() {
        QFETCH(QString, inner);
        QFETCH(QList<QPoint>, points);
        // InputExp runs first; the number and text rows then replace the question, so only the box
        // named by the row is open when the grab is taken.
        form->InputExp("T", "M", Proc());
        if (inner == "RectangleNum1") form->InputNum("T", 0, 1, 0, Proc());
        if (inner == "RectangleStr1") form->InputStr("T", Proc());
        auto* box = Find<QWidget>(inner.toLatin1().constData());
        QVERIFY(box->isVisible());
        // grab renders the host and all its children into a pixmap, so the red host shows wherever
        // the box fails to paint its Window colour.
        const QImage shot = host->grab().toImage();
        const QColor fill = box->palette().color(QPalette::Window);
        QVERIFY(fill != QColor(Qt::red));
        for (const QPoint& p : points) {
            // mapTo turns box coordinates into host coordinates, which index the grab because the
            // grab is the host's own area.
            const QPoint at = box->mapTo(host.get(), p);
            QCOMPARE(shot.pixelColor(at), fill);
        }
        // The title keeps the padding the message has from the box's edge.
        auto* title = box->findChildren<QLabel*>().first();
        // The first QLabel child must be the title. geometry().right() is left + width - 1, so
        // right <= width - 9 leaves at least 8 px on the right, matching left >= 8.
        QVERIFY(title->objectName().startsWith("lblTitle"));
        QVERIFY(title->geometry().left() >= 8);
        QVERIFY(title->geometry().right() <= box->width() - 9);
    }

    void keystrokes() {
        // Unlimited range and 0 digits: only the validator acts here, since nothing rounds or
        // checks until focus leaves or Enter is pressed.
        form->InputNum("T", kNoLimit, kNoLimit, 0, Proc());
        QFETCH(QString, typed);
        QFETCH(QString, text);
        Type(Num(), typed);
        QCOMPARE(Num()->text(), text);
    }

    void leavingTheEditRoundsAndChecks() {
        // The host must be the active window before the question opens, or the edit would not take
        // focus and moving focus away would not cause a focus-out.
        host->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(host.get()));
        form->InputNum("T", 0, 10, 2, Proc());
        QVERIFY(Num()->hasFocus());
        Type(Num(), "3.14159");
        // Moving focus to Cancel makes the edit lose focus, which rounds 3.14159 to "3.14"; that
        // lies within 0..10, so the error stays hidden.
        Find<QPushButton>("btnCancelNum")->setFocus();
        QCOMPARE(Num()->text(), QString("3.14"));
        QVERIFY(Find<QLabel>("lblErrorNum")->isHidden());
    }

    void cancelPassesNothingAndChecksNothing() {
        form->InputNum("T", 0, 1, 0, Proc());
        // 99 lies outside 0..1, yet Cancel neither checks it nor shows an error: it calls the
        // procedure once with result 0 and an empty value and closes the panel.
        Type(Num(), "99");
        Click("btnCancelNum");
        QCOMPARE(calls, 1);
        QCOMPARE(answer->result, 0);
        QVERIFY(std::holds_alternative<std::monostate>(answer->value));
        QVERIFY(!form->ShowEdit());
    }

    void textEntry_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << "";
        QTest::newRow("text") << "abc";
        QTest::newRow("japanese") << "ポンプ";
    }
    void textEntry() {
        QFETCH(QString, typed);
        form->InputStr("Name", Proc());
        Type(Find<QLineEdit>("edtInputStr"), typed);
        Click("btnEnterStr");
        QCOMPARE(calls, 1);
        QCOMPARE(answer->result, 1);
        // The value arrives as a std::string; fromStdString reads it as UTF-8, so the non-ASCII
        // row compares equal only if the form passed UTF-8 bytes.
        QCOMPARE(QString::fromStdString(std::get<std::string>(answer->value)), typed);
    }

    void confirmation() {
        form->InputExp("Pump", "Start?", Proc());
        QCOMPARE(Find<QLabel>("lblTitleExp")->text(), QString("Pump"));
        QCOMPARE(Find<QLabel>("lblMsgExp")->text(), QString("Start?"));
        // OK gives result 1 with no value attached, unlike the number and text forms.
        Click("btnOKExp");
        QCOMPARE(calls, 1);
        QCOMPARE(answer->result, 1);
        QVERIFY(std::holds_alternative<std::monostate>(answer->value));
    }

    void hideEditorCallsNothing() {
        form->InputExp("Pump", "Start?", Proc());
        // HideEditor closes the question without calling its procedure.
        form->HideEditor();
        QVERIFY(!form->ShowEdit());
        QCOMPARE(calls, 0);
        // A later question gets its own procedure; the earlier one never runs.
        int other = 0;
        // The new procedure replaces the earlier one, so Enter increments only other; other is
        // captured by reference and outlives the click.
        form->InputStr("Name", [&](int, const TWriteValue&) { ++other; });
        Click("btnEnterStr");
        QCOMPARE(other, 1);
        QCOMPARE(calls, 0);
    }

    void aThrowingProcedureStaysInside() {
        // The procedure throws inside the click. The test expects the exception not to leave Click
        // and the form to be closed anyway.
        form->InputExp("T", "M", [](int, const TWriteValue&) { throw std::runtime_error("x"); });
        Click("btnOKExp");
        QVERIFY(!form->ShowEdit());
    }

    void formGoesFirst() {
        form.reset();
        // Destroying the form removes its panels from the host, even though the host is their Qt
        // parent.
        QVERIFY(host->findChild<QWidget*>("RectangleExp") == nullptr);
    }

    void parentGoesFirst() {
        // The host goes first and deletes its child panels through Qt ownership; the form's
        // destructor must then cope with panels that are already gone.
        host.reset();
        form.reset();
    }
};

}  // namespace krv

KRV_QTEST_MAIN(krv::OverlayTest)
#include "test_overlay.moc"
