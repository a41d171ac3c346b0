// Navigation through the main form: screens on the real panel, the dispatcher's history,
// the back step, images, PDF documents and the side menu.
#include <QTabWidget>

#include "FormFixture.h"
#include "KRVChart.h"
#include "KRVPanel.h"
#include "ScreenWriter.h"

namespace krv {
namespace {

// A writer-made screen whose page width tells the screens apart.
std::string ScreenFile(int32_t width, const std::string& objectName) {
    TScreenPage page;
    page.fPageWidth = width;
    page.fPageHeight = 400;
    AddObject(page, okBlock, objectName).SetBox(10, 10, 50, 40);
    const std::vector<uint8_t> bytes = WriteScreen(page);
    return {bytes.begin(), bytes.end()};
}

class FormNavigation : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        hooks = {};  // the form's own panel
        WriteServerFile("STARTUP.KRVE", ScreenFile(800, "Start"));
        WriteServerFile("SUB.KRVE", ScreenFile(900, "Sub"));
    }
    int PageWidth() const { return form->ScreenView()->Chart()->Page().fPageWidth; }
    QWidget* CurrentTab() const { return Find<QTabWidget>("TabControl1")->currentWidget(); }
};

TEST_F(FormNavigation, TheStartupScreenIsShownOnThePanel) {
    Make(LoginArgs());
    ASSERT_EQ(WaitLogin(), true) << TakeErrorBoxes().join("|").toStdString();
    EXPECT_TRUE(TakeErrorBoxes().isEmpty());
    EXPECT_EQ(CurrentTab(), Find<QWidget>("tiEdit"));
    EXPECT_EQ(PageWidth(), 800);
    ASSERT_EQ(form->ScreenView()->Chart()->Page().fItems.size(), 1u);
    EXPECT_EQ(form->ScreenView()->Chart()->Page().fItems[0]->fName, "Start");
    EXPECT_EQ(form->ScreenView()->parentWidget(), form->ScreenPage());
}

}  // namespace
}  // namespace krv
