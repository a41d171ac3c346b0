// The two panes that play or render documents on the main form, the alarm document page's
// player and the web page, opened one after the other in both orders, again and again.
// Run offscreen and on an X display without a GPU (Xvfb): a native child window of the
// player once broke the web view's GL there (a crash, or a frozen half-black window).
#include <unistd.h>

#include <QListView>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>
#include <QWebEngineView>
#include <filesystem>

#include "FormFixture.h"
#include "FrameAlarm.h"
#include "VideoPane.h"
#include "WebPane.h"

namespace krv {
namespace {

class DocPanes : public FormFixture {
protected:
    void SetUp() override {
        // As the viewer does before its web engine starts: as root (CI containers) the
        // engine would refuse its sandbox and end the process.
        PrepareWebEngine(geteuid());
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
        FormFixture::SetUp();
        const auto files = dir.Path() / "files";
        std::filesystem::create_directories(files / "docs");
        std::filesystem::copy_file(
            std::filesystem::path(KRV_DEMO_DATA) / "files/docs/tank-alarm.wav",
            files / "docs/chime.wav");
        std::ofstream(files / "docs/clip.mp4") << "no video in here";
        page = dir.Path() / "page.html";
        std::ofstream(page) << "<html><body style='margin:0;background:#ff0000'>"
                               "<h1>Plant</h1></body></html>";
        server.Data().filesRoot = files;
        server.Data().keepAliveMs = 0;
        server.UpdateData([](test::TServerData& d) {
            d.alarms.push_back(Alarm(1, "Sound", "docs/chime.wav"));
            d.alarms.push_back(Alarm(2, "Broken", "docs/clip.mp4"));
        });
        hooks.beep = [] {};
        Make(LoginArgs());
        form->resize(1000, 750);
        ASSERT_EQ(WaitLogin(), true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->AlarmScreen()->Syncing(); }, 60000));
    }
    static test::TAlarm Alarm(int64_t id, const std::string& caption, const std::string& doc) {
        test::TAlarm a;
        a.id = id;
        a.occurred = 1700000000 + static_cast<uint32_t>(id);
        a.level = 2;
        a.statusText = "HIGH";
        a.region = 3;
        a.captions = {caption, "", ""};
        a.document = doc;
        return a;
    }
    TFrameAlarm* Alarms() const { return form->AlarmScreen(); }
    template <typename T>
    T* InAlarms(const char* name) const {
        return Alarms()->findChild<T*>(QLatin1String(name));
    }
    QWidget* AlarmPage() const { return InAlarms<QTabWidget>("TabControl1")->currentWidget(); }

    // The alarm button, the alarm with this caption, its document; true when it is shown.
    bool OpenAlarmDocument(const QString& caption) {
        Find<QToolButton>("sbAlarm")->click();
        if (!QTest::qWaitFor([&] { return !Alarms()->Syncing(); }, 60000)) return false;
        auto* list = InAlarms<QListView>("lbAlarm");
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data().toString() != caption) continue;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(index).center());
            QSignalSpy shownSpy(Alarms(), &TFrameAlarm::documentShown);
            InAlarms<QToolButton>("SBPdf")->click();
            return shownSpy.wait(60000) && AlarmPage() == InAlarms<QWidget>("TabItem3");
        }
        return false;
    }
    bool OpenWebPage() {
        form->InternalLoad(
            "::URL " +
                QUrl::fromLocalFile(QString::fromStdString(page.string())).toString().toStdString(),
            false);
        auto* web = Find<QWebEngineView>("WebBrowser1");
        if (!web) return false;
        QSignalSpy loaded(web, &QWebEngineView::loadFinished);
        if (!loaded.wait(60000) || !loaded.back().at(0).toBool()) return false;
        return web->isVisible() &&
               Find<QTabWidget>("TabControl1")->currentWidget() == Find<QWidget>("tiJPG");
    }
    // The page is drawn: its red shows in the web view (not a black or frozen area).
    bool WebPageDrawn() {
        auto* web = Find<QWebEngineView>("WebBrowser1");
        return QTest::qWaitFor(
            [&] {
                const QImage shot = web->grab().toImage();
                return !shot.isNull() &&
                       shot.pixelColor(shot.width() / 2, shot.height() * 3 / 4) == QColor(Qt::red);
            },
            60000);
    }

    std::filesystem::path page;
};

TEST_F(DocPanes, PlayerAndWebPageOpenInEitherOrderAgainAndAgain) {
    auto back = [&] { return InAlarms<QToolButton>("Button3"); };
    for (int round = 0; round < 3; ++round) {
        for (const bool playerFirst : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "round " << round << ", player first " << playerFirst);
            for (int step = 0; step < 2; ++step) {
                if ((step == 0) == playerFirst) {
                    ASSERT_TRUE(OpenAlarmDocument("Sound"));
                    auto* pane = InAlarms<TVideoPane>("fPlayerControl");
                    ASSERT_NE(pane, nullptr);
                    EXPECT_TRUE(pane->isVisible());
                    EXPECT_TRUE(pane->windowHandle() == nullptr) << "no native child window";
                    // The sound plays to its end without an error on the pane.
                    QMediaPlayer* player = Alarms()->DocumentPlayer();
                    EXPECT_TRUE(QTest::qWaitFor(
                        [&] { return player->mediaStatus() == QMediaPlayer::EndOfMedia; }, 60000))
                        << player->errorString().toStdString();
                    EXPECT_EQ(pane->Text(), "chime.wav");
                    back()->click();
                    EXPECT_EQ(AlarmPage(), InAlarms<QWidget>("TabItem2"));
                } else {
                    ASSERT_TRUE(OpenWebPage());
                    EXPECT_TRUE(WebPageDrawn());
                }
            }
        }
    }
    EXPECT_TRUE(TakeErrorBoxes().isEmpty());
}

// A document the player cannot play says so on the pane, and the way back still works;
// the web page opens after it.
TEST_F(DocPanes, AnUnplayableDocumentShowsThePlayersError) {
    ASSERT_TRUE(OpenAlarmDocument("Broken"));
    auto* pane = InAlarms<TVideoPane>("fPlayerControl");
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return pane->Text().contains("This document cannot be shown: "); }, 60000))
        << pane->Text().toStdString();
    EXPECT_TRUE(pane->Text().startsWith("clip.mp4\n")) << pane->Text().toStdString();
    EXPECT_GT(pane->Text().size(), QString("clip.mp4\n\nThis document cannot be shown: ").size())
        << "the player's reason follows";
    InAlarms<QToolButton>("Button3")->click();
    EXPECT_EQ(AlarmPage(), InAlarms<QWidget>("TabItem2"));
    ASSERT_TRUE(OpenWebPage());
    EXPECT_TRUE(WebPageDrawn());
    ASSERT_TRUE(OpenAlarmDocument("Sound"));
    EXPECT_EQ(pane->Text(), "chime.wav") << "the next document starts clean";
}

}  // namespace
}  // namespace krv
