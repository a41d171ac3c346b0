// The alarm screen inside the main form: set up at login, its badge on sbAlarm, the alarm
// button's list and the related-screen jump.
#include <QListView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolButton>

#include "AlarmBadge.h"
#include "FormFixture.h"
#include "FrameAlarm.h"

namespace krv {
namespace {

using namespace std::chrono_literals;

// Fixture helpers for the alarm test: put alarms on the test server and wait on the alarm screen's
// sync.
class FormAlarm : public FormFixture {
protected:
    // Each alarm gets the same time, level 2 and "HIGH" status, a caption built from its id and
    // the given region and jump target, and is added to the server's data.
    void AddAlarm(int64_t id, int32_t region, const std::string& jump) {
        test::TAlarm a;
        a.id = id;
        a.occurred = 1700000000;
        a.level = 2;
        a.statusText = "HIGH";
        a.region = region;
        a.captions = {"Alarm " + std::to_string(id), "", ""};
        a.jump = jump;
        server.UpdateData([&](test::TServerData& d) { d.alarms.push_back(a); });
    }
    // False when the alarm screen is still syncing after 60 seconds.
    bool WaitAlarmList() {
        return QTest::qWaitFor([&] { return !form->AlarmScreen()->Syncing(); }, 60000);
    }
    QWidget* CurrentTab() const { return Find<QTabWidget>("TabControl1")->currentWidget(); }
};

TEST_F(FormAlarm, NotificationDotAlarmButtonAndJump) {
    WriteServerFile("SUB.KRVE", "sub screen");
    server.Data().keepAliveMs = 0;
    AddAlarm(1, 3, "SUB.KRVE");
    AddAlarm(2, 5, "");  // not a region of the project
    hooks.beep = [] {};
    Make(LoginArgs());
    ASSERT_EQ(WaitLogin(), true);
    ASSERT_TRUE(WaitAlarmList());
    TFrameAlarm* alarms = form->AlarmScreen();
    // Only alarm 1 is listed, since alarm 2's region 5 is left out.
    ASSERT_EQ(alarms->Store()->fList.size(), 1u);
    EXPECT_EQ(alarms->BadgeCount(), 1);
    auto* sbAlarm = Find<QToolButton>("sbAlarm");
    EXPECT_TRUE(sbAlarm->isEnabled());
    EXPECT_NE(sbAlarm->findChild<TAlarmBadge*>(), nullptr);

    // One region connection must be up before alarm 3 is added and region 7 notified.
    ASSERT_TRUE(server.WaitForRegionConnections(1, 60s));
    AddAlarm(3, 7, "");
    server.NotifyRegion(7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alarms->BadgeCount() == -99; }, 60000));

    sbAlarm->click();
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiAlarm"));
    EXPECT_EQ(form->History().Entries().back(), "LIST.KRVALARM");
    ASSERT_TRUE(WaitAlarmList());
    // After the button's resync the list holds alarms 1 and 3, so the badge counts 2.
    EXPECT_EQ(alarms->Store()->fList.size(), 2u);
    EXPECT_EQ(alarms->BadgeCount(), 2);

    auto* list = alarms->findChild<QListView*>(QStringLiteral("lbAlarm"));
    // The click selects row 0, alarm 1; the badge then drops to 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(alarms->BadgeCount(), 1);
    alarms->findChild<QToolButton*>(QStringLiteral("SbJump"))->click();
    // The jump follows alarm 1's target, whose file content was written at the start.
    EXPECT_EQ(shown.back(), "SUB.KRVE=sub screen");
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiEdit"));
}

}  // namespace
}  // namespace krv
