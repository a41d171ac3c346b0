/*
 * A form page for the chart-wide settings: SetValues loads a TTrendEntire into the widgets and
 * Values builds a fresh one from them. The two buttons only emit signals, so the owner decides
 * whether the values are taken. Font sizes are stored as floats but edited as whole numbers from 1
 * to 200, so a round trip through the page rounds them.
 */
#include "EntireEditorPage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "SliderBox.h"
#include "TrendFile.h"

namespace krv {

namespace {

// Both font-size boxes share this 1 to 200 range, which WholeSize clamps to as well.
QSpinBox* SizeBox(const char* name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(1, 200);
    return box;
}

// Stored sizes are clamped then rounded: 12.6 gives 13, 0.4 gives 1, 350 gives 200, and NaN or
// infinity falls back to 12.
int WholeSize(float v) {
    return std::isfinite(v) ? static_cast<int>(std::lround(std::clamp(v, 1.0f, 200.0f))) : 12;
}

}  // namespace

TEntireEditorPage::TEntireEditorPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tiEntire"));
    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("btnEntireCancel"));
    auto* done = new QPushButton(QString::fromUtf8("完了"), this);
    done->setObjectName(QStringLiteral("btnEntireDone"));
    header->addWidget(cancel);
    header->addStretch(1);
    header->addWidget(done);
    column->addLayout(header);

    auto* form = new QFormLayout;
    fTitle = new QLineEdit(this);
    fTitle->setObjectName(QStringLiteral("edTitle"));
    fTitle->setMaxLength(kMaxTrendText);  // as a file is read: the chart measures the title
    fTitleFontSize = SizeBox("sbTitleFontSize", this);
    fLineWeight = new TSliderBox(this);
    fLineWeight->setObjectName(QStringLiteral("tbLineWeight"));
    fLineWeight->SetRange(1, 10, 3);
    fUnitFontSize = SizeBox("sbUnitFontSize", this);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(fTitle, 1);
    titleRow->addWidget(new QLabel(QStringLiteral("Font Size"), this));
    titleRow->addWidget(fTitleFontSize);
    form->addRow(QStringLiteral("Title"), titleRow);
    form->addRow(QStringLiteral("Line Weight"), fLineWeight);
    form->addRow(QStringLiteral("Unit Font Size"), fUnitFontSize);
    column->addLayout(form);
    column->addStretch(1);

    connect(cancel, &QPushButton::clicked, this, &TEntireEditorPage::cancelClicked);
    connect(done, &QPushButton::clicked, this, &TEntireEditorPage::doneClicked);
}

void TEntireEditorPage::SetValues(const TTrendEntire& e) {
    fTitle->setText(QString::fromStdString(e.fTitle));
    fTitleFontSize->setValue(WholeSize(e.fTitleFontSize));
    // Only a non-finite weight is replaced (by 1.0); finite weights go to the slider as they are.
    fLineWeight->SetValue(std::isfinite(e.fLineWeight) ? e.fLineWeight : 1.0);
    fUnitFontSize->setValue(WholeSize(e.fUnitFontSize));
}

TTrendEntire TEntireEditorPage::Values() const {
    TTrendEntire e;
    e.fTitle = fTitle->text().toStdString();
    // Sizes come back as whole values, so a file's 12.6 is saved as 13.0 once this page has been
    // completed.
    e.fTitleFontSize = static_cast<float>(fTitleFontSize->value());
    e.fLineWeight = fLineWeight->Value();
    e.fUnitFontSize = static_cast<float>(fUnitFontSize->value());
    return e;
}

}  // namespace krv
