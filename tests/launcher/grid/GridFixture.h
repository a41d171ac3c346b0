#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "MOStringGrid.h"

namespace krv::test {

// A shown grid of five columns and six rows: column 1 check boxes, column 2 text, column 3
// push buttons, column 4 text; one fixed row and column.
class GridWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.Grid().SetColCount(5);
        grid.Grid().SetRowCount(6);
        SetStyle(1, TMOColumnButtonStyle::cbsCheckBox);
        SetStyle(3, TMOColumnButtonStyle::cbsButton);
        for (int c = 0; c < 5; ++c) grid.SetColWidth(c, 60);
        grid.resize(400, 200);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.setFocus();
        grid.SetCurrent(2, 1);
    }
    void SetStyle(int col, TMOColumnButtonStyle style) {
        TMOGridColumn c = grid.Grid().Column(col);
        c.SetButtonStyle(style);
        grid.Grid().SetColumn(col, c);
    }
    void SetCanEdit(int col, bool can) {
        TMOGridColumn c = grid.Grid().Column(col);
        c.CanEdit = can;
        grid.Grid().SetColumn(col, c);
    }
    QPoint At(int col, int row, int dx = 0) const {
        return grid.visualRect(grid.model()->index(row, col)).center() + QPoint(dx, 0);
    }
    void Click(int col, int row, int dx = 0) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, At(col, row, dx));
    }

    TMOStringGrid grid;
};

}  // namespace krv::test
