#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <memory>

#include "TInplaceEdit3D.h"

namespace krv {

// A window holding an editor and a second edit to take the focus away, placed at a given
// height on the screen (a drop-down near the bottom opens above).
class EditorFixture : public ::testing::Test {
protected:
    void Open(int top = 100) {
        FWindow = std::make_unique<QWidget>();
        FWindow->setGeometry(50, top, 300, 60);
        FEdit = new TInplaceEdit3D(FWindow.get());
        FEdit->setGeometry(10, 10, 160, 22);
        FOther = new QLineEdit(FWindow.get());
        FOther->setGeometry(180, 10, 100, 22);
        FWindow->show();
        FWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
        FEdit->setFocus();
        QCoreApplication::processEvents();
    }
    void TearDown() override { FWindow.reset(); }

    // The editor's button area, where clicks on the arrow, ellipsis or spin land.
    QPoint ButtonPoint() const { return FEdit->ButtonRect().center(); }
    void Click(QWidget* w, QPoint pos) { QTest::mouseClick(w, Qt::LeftButton, {}, pos); }

    std::unique_ptr<QWidget> FWindow;
    TInplaceEdit3D* FEdit = nullptr;
    QLineEdit* FOther = nullptr;
};

}  // namespace krv
