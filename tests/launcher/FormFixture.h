/*
 * Prepares each launcher form test. SetUp clears the stored settings and only then builds the
 * form, then wires the form's dialog hooks to the fixture's fields; TearDown sends the terminate
 * command. Cell and SetCell reach the form's grid model, and File names a path inside the
 * temporary folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStringList>
#include <QTest>
#include <memory>

#include "FormKRVMV.h"
#include "MOStringGrid.h"
#include "TempDir.h"

namespace krv::test {

// A launcher form whose dialogs answer from the test: confirmations say `answer`, errors and
// questions are recorded. The recent list starts empty.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "RazOdoZo", "OFH").clear();
        form = std::make_unique<TFormKRVMV>();
        form->fConfirm = [this](const QString& q) {
            questions << q;
            return answer;
        };
        form->fShowError = [this](const QString& e) { errors << e; };
        // Both path prompts answer with an empty string unless a test sets its own hook.
        form->fAskOpenPath = [] { return QString(); };
        form->fAskSavePath = [](const QString&) { return QString(); };
    }
    void TearDown() override {
        if (form) form->SendTerminateCmd();
    }
    QString Cell(int col, int row) const { return form->Grid()->Grid().Cell(col, row); }
    void SetCell(int col, int row, const QString& text) {
        form->Grid()->Grid().SetCell(col, row, text);
    }
    QString File(const std::string& name) const {
        return QString::fromStdString((dir.Path() / name).string());
    }

    TTempDir dir;
    std::unique_ptr<TFormKRVMV> form;
    bool answer = true;
    QStringList questions;
    QStringList errors;
};

}  // namespace krv::test
