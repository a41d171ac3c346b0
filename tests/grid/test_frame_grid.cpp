// The panel screen offscreen against the test server: rows show live values, the switch and
// track-bar editors open by clicks on their pictures and write to the row's tag.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "FrameGrid.h"
#include "GridDelegate.h"
#include "GridFixture.h"
#include "GridListModel.h"
#include "GridPictures.h"

namespace krv {
namespace {

using test::TValue;

// Items: 0 header, 1 text, 2 switch, 3 track, 4 progress, 5 guarded switch.
const QByteArray kPanel =
    "0\tTanks\t1\tLevel\t=KRV_FORMAT('%.1f', [!LEVEL], '---')\tm\n"
    "\t\t2\tPump\t\t\t[!PUMP]\t[!PUMP.CMD]\n"
    "\t\t3\tSetpoint\t\t\t[!SP]\t=[!SP.SET]\t\t100\t0\n"
    "\t\t4\tFill\t\t\t[!LEVEL]\n"
    "\t\t2\tValve\t\t\t[!VALVE]\t[!VALVE.CMD]\t\t\t\t7\n";

class FrameGridTest : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        server.Data().live = {
            {"[!LEVEL]", 42.5}, {"[!PUMP]", int32_t{1}}, {"[!SP]", 50.0}, {"[!VALVE]", int32_t{0}}};
        frame.resize(760, 400);
        frame.Model().fNet.replyTimeoutMs = 3000;
        frame.fShowMessage = [this](const QString& text) { messages.push_back(text); };
        frame.show();
    }
    void TearDown() override {
        frame.Clear();
        GridFixture::TearDown();
    }
    template <typename F>
    bool Until(F cond) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            QApplication::processEvents();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void LoadLive() {
        frame.Load(kPanel);
        // Only the panel's own timers refresh it here.
        ASSERT_TRUE(Until([&] { return Row(1).detail == "42.5"; }));
    }
    const TGridItem& Row(size_t i) { return frame.Model().Items().at(i); }
    QPoint Centre(int row, QRect TGridRowLayout::*part) {
        const QRect r = frame.List()->visualRect(frame.List()->model()->index(row, 0));
        return r.topLeft() + (GridRowLayout(r.width()).*part).center();
    }
    void Click(int row, QRect TGridRowLayout::*part) {
        QTest::mouseClick(frame.List()->viewport(), Qt::LeftButton, {}, Centre(row, part));
    }
    template <typename T>
    T* Child(const char* name) {
        return frame.findChild<T*>(QLatin1String(name));
    }
    bool Shown(const char* name) { return Child<QFrame>(name)->isVisible(); }

    TFrameGrid frame;
    QStringList messages;
};

TEST_F(FrameGridTest, RowsShowLiveValuesAndPaint) {
    LoadLive();
    EXPECT_EQ(frame.List()->model()->rowCount(), 6);
    EXPECT_EQ(frame.objectName(), "TFrameGrid1");
    EXPECT_EQ(frame.List()->sizeHintForRow(1), TGridDelegate::kItemHeight);
    EXPECT_EQ(Row(2).detail2, "1");
    EXPECT_EQ(Row(3).detail2, "50");
    server.SetLive("[!LEVEL]", 61.0);
    ASSERT_TRUE(Until([&] { return Row(1).detail == "61.0"; }));
    EXPECT_EQ(Row(4).detail2, "61");
    // The bar of the progress row: blue up to 8 + 61% of 64 pixels.
    const QImage bar = RenderBar(*Row(4).picture);
    EXPECT_EQ(bar.pixelColor(40, 10), QColor(0x1E, 0x90, 0xFF));
    EXPECT_EQ(bar.pixelColor(60, 10), QColor(0xC0, 0xC0, 0xC0));
    const QImage shot = frame.grab().toImage();
    EXPECT_FALSE(shot.isNull());
}

TEST_F(FrameGridTest, SwitchWritesOneAndZeroToTheRowsTag) {
    LoadLive();
    Click(2, &TGridRowLayout::toggle);
    ASSERT_TRUE(Shown("Rectangle1"));
    EXPECT_EQ(Child<QLabel>("lblLink")->text(), "Pump");
    EXPECT_TRUE(Child<QCheckBox>("sbTest")->isChecked());
    EXPECT_EQ(Child<QCheckBox>("sbTest")->text(), "ON");
    Child<QCheckBox>("sbTest")->setChecked(false);
    EXPECT_EQ(Child<QCheckBox>("sbTest")->text(), "OFF");
    QTest::mouseClick(Child<QPushButton>("btnOK1"), Qt::LeftButton);
    EXPECT_FALSE(Shown("Rectangle1"));
    Click(2, &TGridRowLayout::toggle);
    ASSERT_TRUE(Shown("Rectangle1"));
    Child<QCheckBox>("sbTest")->setChecked(true);
    // Another row made current meanwhile: the write still goes to the row of the editor.
    frame.List()->setCurrentIndex(frame.List()->model()->index(5, 0));
    QTest::mouseClick(Child<QPushButton>("btnOK1"), Qt::LeftButton);
    const auto w = Writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].key, "[!PUMP.CMD]");
    EXPECT_EQ(w[0].value, TValue(0.0));
    EXPECT_EQ(w[1].key, "[!PUMP.CMD]");
    EXPECT_EQ(w[1].value, TValue(1.0));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FrameGridTest, ClicksElsewhereHideTheEditorAndCancelWritesNothing) {
    LoadLive();
    Click(2, &TGridRowLayout::toggle);
    ASSERT_TRUE(Shown("Rectangle1"));
    Click(1, &TGridRowLayout::text1);
    EXPECT_FALSE(Shown("Rectangle1"));
    Click(2, &TGridRowLayout::toggle);
    QTest::mouseClick(Child<QPushButton>("SkinFMXButton1"), Qt::LeftButton);
    EXPECT_FALSE(Shown("Rectangle1"));
    Click(4, &TGridRowLayout::bar);  // a progress row has no editor
    EXPECT_FALSE(Shown("Rectangle2"));
    EXPECT_TRUE(Writes().empty());
}

TEST_F(FrameGridTest, TrackEditorStepsAndWritesTheNumber) {
    LoadLive();
    Click(3, &TGridRowLayout::bar);
    ASSERT_TRUE(Shown("Rectangle2"));
    EXPECT_EQ(Child<QLabel>("lblWriteTrack")->text(), "Setpoint");
    auto* count = Child<QLineEdit>("edtCount");
    auto* slider = Child<QSlider>("tbTrackBar1");
    EXPECT_EQ(count->text(), "50");
    EXPECT_EQ(slider->value(), 500);
    count->setText("2.6");
    QTest::mouseClick(Child<QPushButton>("btnAddCount"), Qt::LeftButton);
    EXPECT_EQ(count->text(), "4");
    EXPECT_EQ(slider->value(), 40);
    count->setText("x");
    QTest::mouseClick(Child<QPushButton>("btnDecCount"), Qt::LeftButton);
    EXPECT_EQ(count->text(), "x");
    count->setText("0.2");
    QTest::mouseClick(Child<QPushButton>("btnDecCount"), Qt::LeftButton);
    EXPECT_EQ(count->text(), "0");
    QTest::mouseClick(Child<QPushButton>("btnDecCount"), Qt::LeftButton);
    EXPECT_EQ(count->text(), "0");  // not below the minimum
    slider->setValue(725);
    EXPECT_EQ(count->text(), "72.5");
    count->setText("150");
    QTest::mouseClick(Child<QPushButton>("SkinFMXButton2"), Qt::LeftButton);
    EXPECT_TRUE(Shown("Rectangle2"));  // out of range: stays open
    count->setText("72.5");
    QTest::mouseClick(Child<QPushButton>("SkinFMXButton2"), Qt::LeftButton);
    EXPECT_FALSE(Shown("Rectangle2"));
    const auto w = Writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].key, "[!SP.SET]");
    EXPECT_EQ(w[0].value, TValue(72.5));
}

TEST_F(FrameGridTest, AuthorityGuardsTheEditor) {
    LoadLive();
    gAuthList = {1, 2};
    Click(5, &TGridRowLayout::toggle);
    EXPECT_FALSE(Shown("Rectangle1"));
    gAuthList = {7};
    Click(5, &TGridRowLayout::toggle);
    EXPECT_TRUE(Shown("Rectangle1"));
    EXPECT_FALSE(Child<QCheckBox>("sbTest")->isChecked());
}

TEST_F(FrameGridTest, OnlyThePrimaryButtonClicks) {
    LoadLive();
    QTest::mouseClick(frame.List()->viewport(), Qt::RightButton, {},
                      Centre(2, &TGridRowLayout::toggle));
    EXPECT_FALSE(Shown("Rectangle1"));
    Click(3, &TGridRowLayout::bar);
    ASSERT_TRUE(Shown("Rectangle2"));
    QTest::mouseClick(frame.List()->viewport(), Qt::MiddleButton, {},
                      Centre(1, &TGridRowLayout::text1));
    EXPECT_TRUE(Shown("Rectangle2"));
}

TEST_F(FrameGridTest, ClearedPanelIgnoresClicks) {
    LoadLive();
    frame.Clear();
    EXPECT_EQ(frame.List()->model()->rowCount(), 6);  // still shown
    Click(2, &TGridRowLayout::toggle);
    EXPECT_FALSE(Shown("Rectangle1"));
}

// OK hands the write over and closes the editor at once; how the write ended is the
// sender's to tell (the panel may be gone by then), here that it could not connect.
TEST_F(FrameGridTest, OkHandsTheWriteOverAndClosesTheEditor) {
    LoadLive();
    Click(2, &TGridRowLayout::toggle);
    ASSERT_TRUE(Shown("Rectangle1"));
    server.Stop();
    QTest::mouseClick(Child<QPushButton>("btnOK1"), Qt::LeftButton);
    EXPECT_FALSE(Shown("Rectangle1"));
    EXPECT_TRUE(messages.isEmpty());
    ASSERT_TRUE(writes.WaitIdle());
    const auto reports = writes.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].end, TWriteEnd::Failed);
    EXPECT_EQ(reports[0].targets, "[!PUMP.CMD]");
}

// Rows without a value: the switch editor opens in neither state and the track-bar editor
// with an empty entry at the minimum; OK writes nothing until the operator chose.
TEST_F(FrameGridTest, EditorsOfARowWithoutValueWriteOnlyWhatTheOperatorChose) {
    server.Data().live["[!PUMP]"] = TValue{};
    server.Data().live["[!SP]"] = TValue{};
    LoadLive();
    ASSERT_EQ(Row(2).detail2, "-1");
    auto* sw = Child<QCheckBox>("sbTest");
    Click(2, &TGridRowLayout::toggle);
    ASSERT_TRUE(Shown("Rectangle1"));
    EXPECT_EQ(sw->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(sw->text(), "---");
    QTest::mouseClick(Child<QPushButton>("btnOK1"), Qt::LeftButton);
    EXPECT_TRUE(Shown("Rectangle1"));  // nothing chosen: stays open
    EXPECT_TRUE(Writes().empty());
    sw->click();  // the first pick is ON, then the switch has two states again
    EXPECT_EQ(sw->checkState(), Qt::Checked);
    EXPECT_EQ(sw->text(), "ON");
    sw->click();
    EXPECT_EQ(sw->checkState(), Qt::Unchecked);
    sw->click();
    EXPECT_EQ(sw->checkState(), Qt::Checked);
    QTest::mouseClick(Child<QPushButton>("btnOK1"), Qt::LeftButton);
    EXPECT_FALSE(Shown("Rectangle1"));
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0].value, TValue(1.0));
    // A row with a value opens with two states.
    server.SetLive("[!PUMP]", int32_t{0});
    ASSERT_TRUE(Until([&] { return Row(2).detail2 == "0"; }));
    Click(2, &TGridRowLayout::toggle);
    EXPECT_EQ(sw->checkState(), Qt::Unchecked);
    EXPECT_FALSE(sw->isTristate());
    Child<QPushButton>("SkinFMXButton1")->click();

    server.ClearRecords();
    Click(3, &TGridRowLayout::bar);
    ASSERT_TRUE(Shown("Rectangle2"));
    auto* count = Child<QLineEdit>("edtCount");
    auto* slider = Child<QSlider>("tbTrackBar1");
    EXPECT_EQ(count->text(), "");
    EXPECT_EQ(slider->value(), 0);
    QTest::mouseClick(Child<QPushButton>("SkinFMXButton2"), Qt::LeftButton);
    EXPECT_TRUE(Shown("Rectangle2"));
    QTest::mouseClick(Child<QPushButton>("btnAddCount"), Qt::LeftButton);
    EXPECT_EQ(count->text(), "");  // plus needs a number to start from
    QTest::mouseClick(Child<QPushButton>("SkinFMXButton2"), Qt::LeftButton);
    EXPECT_TRUE(Writes().empty());
    slider->setValue(250);  // moved to a value
    EXPECT_EQ(count->text(), "25");
    QTest::mouseClick(Child<QPushButton>("SkinFMXButton2"), Qt::LeftButton);
    EXPECT_FALSE(Shown("Rectangle2"));
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0].key, "[!SP.SET]");
    EXPECT_EQ(Writes()[0].value, TValue(25.0));
    // Typed in: written as typed.
    server.ClearRecords();
    Click(3, &TGridRowLayout::bar);
    ASSERT_EQ(count->text(), "");
    count->setText("12.5");
    QTest::mouseClick(Child<QPushButton>("SkinFMXButton2"), Qt::LeftButton);
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0].value, TValue(12.5));
}

// How many pixels of a part of a rendered row have about this colour.
int CountColor(const QImage& shot, const QRect& part, QColor want) {
    int n = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                    std::abs(c.blue() - want.blue()) <
                24)
                ++n;
        }
    return n;
}

// With the server gone every picture of a row says "no value" as its text does: the
// switch is greyed in neither position, the bars lose their fill and thumb.
TEST_F(FrameGridTest, RowsWithoutValuesDrawTheNoValuePictures) {
    LoadLive();
    const auto shot = [&] { return frame.List()->viewport()->grab().toImage(); };
    const auto part = [&](int row, QRect TGridRowLayout::*p) {
        const QRect r = frame.List()->visualRect(frame.List()->model()->index(row, 0));
        const QRect local = GridRowLayout(r.width()).*p;
        const qreal dpr = shot().devicePixelRatio();
        return QRect((local.topLeft() + r.topLeft()) * dpr, local.size() * dpr);
    };
    const QColor green(0x2E, 0xAD, 0x4B), blue(0x1E, 0x90, 0xFF);
    QImage before = shot();
    EXPECT_GT(CountColor(before, part(2, &TGridRowLayout::toggle), green), 200);  // on
    EXPECT_GT(CountColor(before, part(3, &TGridRowLayout::bar), blue), 200);
    EXPECT_GT(CountColor(before, part(4, &TGridRowLayout::bar), blue), 200);
    EXPECT_GT(CountColor(before, part(4, &TGridRowLayout::bar), QColor(0xC0, 0xC0, 0xC0)), 200);

    server.Stop();
    ASSERT_TRUE(Until([&] { return Row(1).detail == "---" && Row(3).picture->noValue; }));
    frame.List()->viewport()->update();
    QApplication::processEvents();
    const QImage after = shot();
    // Only the greyed outline's edges come near the colours of the off switch and the
    // silver track; the pictures with a value are hundreds of pixels of them.
    const QRect toggle = part(2, &TGridRowLayout::toggle);
    EXPECT_EQ(CountColor(after, toggle, green), 0);
    EXPECT_LT(CountColor(after, toggle, QColor(0xB0, 0xB8, 0xC0)), 40);   // not off either
    EXPECT_GT(CountColor(after, toggle, QColor(0xE8, 0xEB, 0xEE)), 200);  // greyed
    for (int row : {3, 4}) {
        const QRect bar = part(row, &TGridRowLayout::bar);
        EXPECT_EQ(CountColor(after, bar, blue), 0) << row;
        EXPECT_LT(CountColor(after, bar, QColor(0xC0, 0xC0, 0xC0)), 40) << row;
        EXPECT_GT(CountColor(after, bar, QColor(0xE8, 0xEB, 0xEE)), 200) << row;
    }
    // The thumb (white, black outline) is gone from the track row: only the row's white
    // background is left around the greyed track.
    const QRect bar3 = part(3, &TGridRowLayout::bar);
    EXPECT_EQ(CountColor(after, bar3, QColor(Qt::black)), 0);
}

// The ink of a picture: its bounding box and the colour of its darkest pixel.
struct TInk {
    QRect box;
    QColor color;
};

TInk InkOf(const QImage& img) {
    TInk ink;
    int best = 256 * 4;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() < 128) continue;
            ink.box |= QRect(x, y, 1, 1);
            const int dark = c.red() + c.green() + c.blue();
            if (dark < best) {
                best = dark;
                ink.color = c;
            }
        }
    }
    return ink;
}

struct TextPictureCase {
    std::string name;
    int field;
    std::string attrs;
    TTextAlign align;
    bool big;
};

class TextPictures : public ::testing::TestWithParam<TextPictureCase> {};

TEST_P(TextPictures, SitAtTheBottomWithTheirAlignmentAndSize) {
    const TextPictureCase& c = GetParam();
    const TTextStyle style = FieldTextStyle(c.field, c.attrs);
    const QImage img = RenderFieldText(QStringLiteral("Ag"), style);
    ASSERT_EQ(img.size(), QSize(100, 35));
    const TInk ink = InkOf(img);
    ASSERT_FALSE(ink.box.isEmpty());
    EXPECT_GE(ink.box.bottom(), 28);  // bottom-aligned
    switch (c.align) {
        case TTextAlign::Left:
            EXPECT_LE(ink.box.left(), 4);
            break;
        case TTextAlign::Right:
            EXPECT_GE(ink.box.right(), 95);
            break;
        case TTextAlign::Center:
            EXPECT_NEAR(ink.box.center().x(), 50, 4);
            break;
    }
    if (c.big)
        EXPECT_GE(ink.box.height(), 18);
    else
        EXPECT_LE(ink.box.height(), 16);
    if (c.field == 2)
        EXPECT_GT(ink.color.red(), ink.color.blue() + 40);  // brown
    else
        EXPECT_LT(ink.color.red() + ink.color.green() + ink.color.blue(), 120);  // black
    // A text wider than the picture stays on one line.
    const TInk longer = InkOf(RenderFieldText(QString(40, QChar('W')), style));
    EXPECT_LE(longer.box.height(), ink.box.height() + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextPictures,
    ::testing::Values(TextPictureCase{"Text1Default", 1, "", TTextAlign::Left, false},
                      TextPictureCase{"Text2Default", 2, "", TTextAlign::Right, true},
                      TextPictureCase{"Text3CentredBig", 3, "CB", TTextAlign::Center, true},
                      TextPictureCase{"Text2LeftSmall", 2, "LS", TTextAlign::Left, false},
                      TextPictureCase{"Text1Right", 1, "R", TTextAlign::Right, false}),
    [](const auto& info) { return info.param.name; });

TEST(GridListModel, ResetEndsWhenTheLoadThrows) {
    TGridModel grid;
    TGridListModel list(grid);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    EXPECT_THROW(list.Reset([] { throw std::runtime_error("no memory"); }), std::runtime_error);
    EXPECT_EQ(reset.count(), 1);
}

TEST(BarPictureImage, NoValueIsGreyedWithoutFillOrThumb) {
    const QImage img = RenderBar(*BarGeometry(3, kNoValue, 100, 0));
    ASSERT_EQ(img.size(), QSize(80, 20));
    for (int x : {12, 40, 68}) {
        EXPECT_EQ(img.pixelColor(x, 10), QColor(0xE8, 0xEB, 0xEE)) << x;
        EXPECT_EQ(img.pixelColor(x, 3).alpha(), 0) << x;  // no thumb above the track
    }
    const QImage sw = SwitchPicture(TSwitchState::NoValue);
    EXPECT_NE(sw, SwitchPicture(TSwitchState::Off));
    EXPECT_NE(sw, SwitchPicture(TSwitchState::On));
    // Neither knob: where the off and on knobs sit the track is greyed, not white.
    EXPECT_EQ(sw.pixelColor(14, 20), QColor(0xE8, 0xEB, 0xEE));
    EXPECT_EQ(sw.pixelColor(41, 20), QColor(0xE8, 0xEB, 0xEE));
    EXPECT_EQ(SwitchPicture(TSwitchState::On).pixelColor(41, 20), QColor(Qt::white));
    EXPECT_EQ(SwitchPicture(TSwitchState::Off).pixelColor(14, 20), QColor(Qt::white));
}

TEST(BarPictureImage, TrackFillAndThumb) {
    const QImage img = RenderBar(*BarGeometry(3, 50, 100, 0));
    ASSERT_EQ(img.size(), QSize(80, 20));
    EXPECT_EQ(img.pixelColor(20, 10), QColor(0x1E, 0x90, 0xFF));  // blue up to 40
    EXPECT_EQ(img.pixelColor(60, 10), QColor(0xC0, 0xC0, 0xC0));  // silver beyond
    EXPECT_EQ(img.pixelColor(40, 10), QColor(Qt::white));         // thumb 36..44
    EXPECT_EQ(img.pixelColor(40, 2), QColor(Qt::black));          // its outline
    EXPECT_EQ(img.pixelColor(2, 10).alpha(), 0);                  // transparent outside
    EXPECT_EQ(img.pixelColor(20, 1).alpha(), 0);
    const QImage progress = RenderBar(*BarGeometry(4, 150, 100, 0));
    EXPECT_EQ(progress.pixelColor(76, 10), QColor(0x1E, 0x90, 0xFF));  // past the track
}

}  // namespace
}  // namespace krv
