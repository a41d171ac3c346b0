// The trend screen's chart grid: main and comparison charts, their value tables, the
// reference lines and the CSV export.
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>

#include "ChartValueTable.h"
#include "FrameFMXTrend.h"
#include "TrendChart.h"

namespace krv {

QWidget* TFrameFMXTrend::BuildChartGrid(QWidget* parent) {
    auto* grid = new QWidget(parent);
    grid->setObjectName(QStringLiteral("GridPanelLayout1"));
    fGrid = new QGridLayout(grid);
    fGrid->setContentsMargins(0, 0, 0, 0);
    fMain = new TTrendChart(0, grid);
    fComp = new TTrendChart(1, grid);
    fMainTable = new TChartValueTable(fMain, 0, grid);
    fCompTable = new TChartValueTable(fComp, 1, grid);
    fGrid->addWidget(fMain, 0, 0);
    fGrid->addWidget(fComp, 1, 0);
    fGrid->addWidget(fMainTable, 0, 1);
    fGrid->addWidget(fCompTable, 1, 1);

    fCsv = new QPushButton(QStringLiteral("CSV"), fMain);
    fCsv->setObjectName(QStringLiteral("btnCSV"));
    fCsv->hide();  // shown once the screen is built
    fMain->AddBottomWidget(fCsv);

    for (TTrendChart* chart : {fMain, fComp})
        connect(chart->TableButton(), &QToolButton::clicked, this, [this] { OpenTables(); });
    for (TChartValueTable* table : {fMainTable, fCompTable})
        connect(table, &TChartValueTable::closeClicked, this, [this] { CloseTables(); });
    connect(fCsv, &QPushButton::clicked, this, [this] { ChooseCsvFile(); });
    ApplyGridSizes();
    return grid;
}

void TFrameFMXTrend::ApplyGridSizes() {
    // Rows: main and comparison chart, equal when comparing; columns: charts and, while
    // open, the tables at twice their width.
    const bool compare = fCompare && fCompare->isChecked();
    fGrid->setRowStretch(0, 100);
    fGrid->setRowStretch(1, compare ? 100 : 0);
    fGrid->setColumnStretch(0, 100);
    fGrid->setColumnStretch(1, fbDigital ? 200 : 0);
    fComp->setVisible(compare);
    fMainTable->setVisible(fbDigital);
    fCompTable->setVisible(fbDigital && compare);
}

void TFrameFMXTrend::OpenTables() {
    fbDigital = true;
    ApplyGridSizes();
    fMainTable->SetOpen(true);
    fCompTable->SetOpen(true);
    fMainTable->Fill();
    if (fCompare->isChecked()) fCompTable->Fill();
    // The first row is selected as the user would, which places the reference line.
    for (TChartValueTable* table : {fMainTable, fCompTable}) {
        if (table->Model().rowCount() == 0) continue;
        table->SelectRow(-1);
        table->SelectRow(0);
    }
}

void TFrameFMXTrend::CloseTables() {
    fbDigital = false;
    ApplyGridSizes();
    fMainTable->SetOpen(false);
    fCompTable->SetOpen(false);
}

bool TFrameFMXTrend::SaveCSV(QIODevice& out) {
    // The table of the current window, also while the tables are closed.
    if (!fbDigital) fMainTable->Rebuild();
    const std::string text = ValueTableCsv(fMainTable->Model().Table());
    return out.write(text.data(), static_cast<qint64>(text.size())) ==
           static_cast<qint64>(text.size());
}

bool TFrameFMXTrend::ExportCsv(const QString& path) {
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) ok = SaveCSV(file);
    if (ok) {
        ok = file.commit();
    } else {
        file.cancelWriting();
    }
    if (!ok) {
        auto* box =
            new QMessageBox(QMessageBox::Warning, QStringLiteral("CSV"),
                            path + QLatin1Char('\n') + file.errorString(), QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("msgCsvFailed"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    return ok;
}

void TFrameFMXTrend::ChooseCsvFile() {
    if (!fCsvDialog) {
        fCsvDialog = new QFileDialog(this);
        fCsvDialog->setObjectName(QStringLiteral("SaveDialog1"));
        fCsvDialog->setAcceptMode(QFileDialog::AcceptSave);
        fCsvDialog->setDefaultSuffix(QStringLiteral("CSV"));
        fCsvDialog->setNameFilter(QStringLiteral("csv(*.csv)"));
        connect(fCsvDialog, &QFileDialog::fileSelected, this,
                [this](const QString& path) { ExportCsv(path); });
    }
    // No file name from the last export (selectFile ignores an empty one); the folder stays.
    if (auto* name = fCsvDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->clear();
    fCsvDialog->open();
}

}  // namespace krv
