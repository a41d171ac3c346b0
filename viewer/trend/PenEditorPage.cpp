/*
 * Builds the pen editor's page: a header with cancel and done buttons, a form for type, caption,
 * colour, minimum, maximum, marker, tag and unit, and a red delete button at the bottom. The
 * buttons only emit signals, leaving the owner to decide what happens next. SetValues and Values
 * map between the widgets and TPenEditorValues. Both clamp combo indexes and pass the two numbers
 * through EditorNumber, so what is shown and what is read back stay within the same limits and
 * precision.
 */
#include "PenEditorPage.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "NumberBox.h"
#include "PenIcons.h"
#include "TrendFile.h"

namespace krv {

namespace {

QString U8(const char* s) {
    return QString::fromUtf8(s);
}

// Both number boxes use the editor limits. With keyboard tracking on, valueChanged fires on each
// keystroke rather than only when editing finishes.
TNumberBox* NumberBox(const char* name, QWidget* parent) {
    auto* box = new TNumberBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(kEditorMin, kEditorMax);
    box->setKeyboardTracking(true);
    return box;
}

}  // namespace

TPenEditorPage::TPenEditorPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tiPenEdit"));
    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* cancel = new QPushButton(U8("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("btnPenCancel"));
    auto* done = new QPushButton(U8("完了"), this);
    done->setObjectName(QStringLiteral("btnPenDone"));
    header->addWidget(cancel);
    header->addStretch(1);
    header->addWidget(done);
    column->addLayout(header);

    auto* form = new QFormLayout;
    fType = new QComboBox(this);
    fType->setObjectName(QStringLiteral("cbChartType"));
    const char* types[] = {"Line", "DigitalLine", "Bar", "Area", "Stacked Bar", "Stacked Area"};
    // Each type's icon is drawn in palette colour 0. The combo index equals the TChartType value,
    // which Values() casts back directly.
    for (int t = 0; t < ctEnd; ++t) {
        fType->addItem(
            QIcon(QPixmap::fromImage(DrawPenIcon(static_cast<TChartType>(t), PenColor(0)))),
            QLatin1String(types[t]));
    }
    fCaption = new QLineEdit(this);
    fCaption->setObjectName(QStringLiteral("edCaption"));
    fCaption->setMaxLength(kMaxTrendText);  // as a file is read
    fColor = new QComboBox(this);
    fColor->setObjectName(QStringLiteral("cbColor"));
    // The colour combo must be filled before it is placed in the form. Each item's index equals
    // its palette index.
    FillColorCombo();
    fMin = NumberBox("edMin", this);
    fMax = NumberBox("edMax", this);
    fMarker = new QComboBox(this);
    fMarker->setObjectName(QStringLiteral("cbMarker"));
    for (const char* m : {"No Marker", "Ellipse", "Square", "Diamond", "Triangle"})
        fMarker->addItem(QLatin1String(m));
    fTag = new QLineEdit(this);
    fTag->setObjectName(QStringLiteral("edTag"));
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btnTagList"));
    auto* tagRow = new QHBoxLayout;
    tagRow->addWidget(fTag, 1);
    tagRow->addWidget(browse);
    fUnit = new QLineEdit(this);
    fUnit->setObjectName(QStringLiteral("edUnit"));
    fUnit->setMaxLength(kMaxTrendText);
    form->addRow(QStringLiteral("ChartType"), fType);
    form->addRow(QStringLiteral("Caption"), fCaption);
    form->addRow(QStringLiteral("Color"), fColor);
    form->addRow(QStringLiteral("Min"), fMin);
    form->addRow(QStringLiteral("Max"), fMax);
    form->addRow(QStringLiteral("Marker"), fMarker);
    form->addRow(QStringLiteral("TAG"), tagRow);
    form->addRow(QStringLiteral("Unit"), fUnit);
    column->addLayout(form);
    column->addStretch(1);
    fDelete = new QPushButton(U8("削除"), this);
    fDelete->setObjectName(QStringLiteral("btnDelete"));
    fDelete->setStyleSheet(QStringLiteral("color: red"));
    column->addWidget(fDelete);

    // A caption is one line, also when a text with line breaks is pasted.
    connect(fCaption, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Setting the text inside textChanged fires the signal again. That second pass finds no
        // line breaks and stops, so there is no loop.
        const QString one = QString::fromStdString(StripLineBreaks(text.toStdString()));
        if (one != text) fCaption->setText(one);
    });
    connect(cancel, &QPushButton::clicked, this, &TPenEditorPage::cancelClicked);
    connect(done, &QPushButton::clicked, this, &TPenEditorPage::doneClicked);
    connect(fDelete, &QPushButton::clicked, this, &TPenEditorPage::deleteClicked);
    connect(browse, &QPushButton::clicked, this, &TPenEditorPage::tagListClicked);
}

void TPenEditorPage::FillColorCombo() {
    // PenColor(-1) is taken as the number of palette colours. That count also sets the visible
    // items, so the whole palette shows without scrolling.
    const int count = static_cast<int>(PenColor(-1));
    for (int i = 0; i < count; ++i) {
        QPixmap swatch(16, 16);
        swatch.fill(QColor::fromRgba(PenColor(i)));
        fColor->addItem(QIcon(swatch), QString::number(i), i);
    }
    fColor->setCurrentIndex(0);
    fColor->setMaxVisibleItems(count);
}

void TPenEditorPage::SetValues(const TPenEditorValues& v) {
    fTag->setText(QString::fromStdString(v.tag));
    // An index outside the combo's items selects the first entry, in the same way CompletePen
    // falls back to line, colour 0 and no marker.
    fType->setCurrentIndex(v.type < ctEnd ? v.type : 0);
    fCaption->setText(QString::fromStdString(v.caption));
    fColor->setCurrentIndex(v.color >= 0 && v.color <= 9 ? v.color : 0);
    // A stored value beyond the limits is shown clamped; for example, a maximum of 1e12 appears as
    // 1e8.
    fMin->setValue(EditorNumber(v.min));
    fMax->setValue(EditorNumber(v.max));
    fMarker->setCurrentIndex(v.marker < cmEnd ? v.marker : 0);
    fUnit->setText(QString::fromStdString(v.unit));
}

TPenEditorValues TPenEditorPage::Values() const {
    TPenEditorValues v;
    v.tag = fTag->text().toStdString();
    // currentIndex() is -1 when a combo has no selection; max maps that to the first entry instead
    // of casting -1 to the enum.
    v.type = static_cast<TChartType>(std::max(0, fType->currentIndex()));
    v.caption = fCaption->text().toStdString();
    v.color = std::max(0, fColor->currentIndex());
    // Passing the boxes' values through EditorNumber again keeps the read-back value at single
    // precision, matching what the box displays.
    v.min = EditorNumber(fMin->value());
    v.max = EditorNumber(fMax->value());
    v.marker = static_cast<TChartMarker>(std::max(0, fMarker->currentIndex()));
    v.unit = fUnit->text().toStdString();
    return v;
}

void TPenEditorPage::SetDeleteVisible(bool visible) {
    fDelete->setVisible(visible);
}

}  // namespace krv
