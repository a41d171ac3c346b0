/*
 * The trend screen holds a TTrendDocument and projects it onto two charts: the main chart is built
 * from the definition, then the comparison chart is copied from it. Init and Load end in the same
 * sequence (range, BuildSeries, ApplyEntire, Now, CopyToComp(true)); Load also shows a load error
 * and reads the project catalogue beside the saved file. A stacked widget switches between the
 * charts and three editor pages, and DoPrior steps back through them. Range changes made by the
 * user on either chart trigger an autosave; only the main chart's range is written into the
 * definition.
 */
#include "FrameFMXTrend.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "CatalogueCollation.h"
#include "CatalogueFetcher.h"
#include "ChartValueTable.h"
#include "TrendCatalogue.h"
#include "TrendChart.h"

namespace krv {

// The pen column is given to the splitter before the chart grid, so it sits on the left.
TFrameFMXTrend::TFrameFMXTrend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameFMXTrend1"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    fTabs = new QStackedWidget(this);
    fTabs->setObjectName(QStringLiteral("TabControl1"));
    outer->addWidget(fTabs);

    auto* chartTab = new QWidget;
    chartTab->setObjectName(QStringLiteral("tiChart"));
    auto* column = new QVBoxLayout(chartTab);
    column->setContentsMargins(0, 0, 0, 0);
    fLoadError = new QLabel(chartTab);
    fLoadError->setObjectName(QStringLiteral("lblLoadError"));
    fLoadError->setWordWrap(true);
    fLoadError->setTextFormat(Qt::PlainText);
    fLoadError->setStyleSheet(
        QStringLiteral("QLabel { background: #fff0f0; color: #b00000; border: 1px solid #b00000; "
                       "padding: 4px; }"));
    fLoadError->hide();
    column->addWidget(fLoadError);
    auto* split = new QSplitter(Qt::Horizontal, chartTab);
    auto* penColumn = new QWidget(split);
    fPenList = new QListWidget(penColumn);
    fPenList->setObjectName(QStringLiteral("lbPen"));
    penColumn->setMaximumWidth(220);
    BuildChartGrid(split);
    // In the main chart's header, which opening the value tables hides.
    fCompare = new QCheckBox(QString::fromUtf8("\xE6\xAF\x94\xE8\xBC\x83"), fMain);
    fCompare->setObjectName(QStringLiteral("cbCompare"));
    fMain->AddHeaderWidget(fCompare);
    split->setStretchFactor(1, 1);
    column->addWidget(split, 1);
    fTabs->addWidget(chartTab);
    // Pages of the pen editor, the tag browser and the whole-chart editor.
    BuildEditors(penColumn);

    // The tag browser lists its catalogue in the user's collation.
    fBrowser.SetSorter(
        [](std::vector<std::string>& lines) { SortCatalogueCollated(lines, QLocale()); });
    // Grid sizes are recomputed on every toggle, since the comparison chart appears or disappears.
    connect(fCompare, &QCheckBox::toggled, this, [this](bool on) {
        ApplyGridSizes();
        // Ticked with the tables open: the comparison table shows its rows at once.
        if (on && fbDigital) fCompTable->Fill();
    });
    // Both charts select the same pen index, keeping the comparison chart's highlighted pen in
    // step with the list.
    connect(fPenList, &QListWidget::currentRowChanged, this, [this](int row) {
        fMain->SelectPen(row);
        fComp->SelectPen(row);
    });
    // Only the main chart's range is stored in the definition; the comparison chart's change is
    // saved without touching fRange.
    connect(fMain, &TTrendChart::rangeChangedByUser, this, [this](int range) {
        fDoc.Def().fRange = range;
        fDoc.Touch();
        AutoSave();
    });
    connect(fComp, &TTrendChart::rangeChangedByUser, this, [this] { AutoSave(); });

    // While Init runs, charts and tables treat themselves as having no history and stay empty; the
    // flags are cleared once construction is done.
    fMain->fbNoData = true;
    fComp->fbNoData = true;
    fMainTable->fbNoData = true;
    fCompTable->fbNoData = true;
    Init();
    fMain->fbNoData = false;
    fComp->fbNoData = false;
    fMainTable->fbNoData = false;
    fCompTable->fbNoData = false;
    fCsv->show();
}

TFrameFMXTrend::~TFrameFMXTrend() = default;

void TFrameFMXTrend::Init() {
    fTabs->setCurrentIndex(0);
    fDoc.Init();
    fLoadError->hide();
    fslProjectList.clear();
    UpdateAddButton();
    // Series are built before ApplyEntire and Now, and the comparison chart is copied last, so it
    // copies a finished main chart.
    BuildSeries();
    ApplyEntire();
    fMain->SetRangeIndex(0);
    fMain->Now();
    CopyToComp(true);
}

bool TFrameFMXTrend::Load(const QByteArray& bytes, const std::string& path) {
    fTabs->setCurrentIndex(0);
    const bool ok = fDoc.Load(bytes, path);
    // What was read is shown below; the user is told that it is not the whole file.
    if (ok) {
        fLoadError->hide();
    } else {
        // A path such as "dir/t1" prefixes the message with "t1: "; an empty path gives no prefix.
        const QString name = QFileInfo(QString::fromStdString(path)).fileName();
        fLoadError->setText((name.isEmpty() ? QString() : name + QStringLiteral(": ")) +
                            QStringLiteral("the trend file could not be read (") +
                            QString::fromStdString(fDoc.LoadError()) +
                            QStringLiteral("); the chart shows what was read before that."));
        fLoadError->show();
    }
    UpdateAddButton();
    // The project's catalogue lies beside a trend file of the project.
    fslProjectList.clear();
    if (fDoc.Viewer()) {
        std::vector<std::string> lines;
        const QString folder = QFileInfo(QString::fromStdString(fDoc.SavePath())).absolutePath();
        // The lines are taken only when ReadTrendMenu reports success.
        if (ReadTrendMenu(folder.toStdString(), lines)) fslProjectList = std::move(lines);
    }
    // Whatever was read is shown, also after a failure.
    fMain->SetRangeIndex(fDoc.Def().fRange);
    BuildSeries();
    ApplyEntire();
    fMain->Now();
    CopyToComp(true);
    return ok;
}

bool TFrameFMXTrend::DoPrior() {
    const int t = fTabs->currentIndex();
    // Pen editor and whole-chart editor go back to the charts; the tag browser goes back to the
    // pen editor.
    if (t == 1 || t == 3) fTabs->setCurrentIndex(0);
    if (t == 2) fTabs->setCurrentIndex(1);
    // Only tabs 1 to 3 are handled here; on the chart tab (0) the result is true and the
    // dispatcher takes the step.
    return t < 1 || t > 3;
}

bool TFrameFMXTrend::AutoSave() {
    return fDoc.AutoSave(fDoc.SavePath());
}

void TFrameFMXTrend::BuildSeries() {
    // A current row of -1 counts as 0; if the old row is past the new count, say row 3 with two
    // pens left, selection falls back to 0.
    const int selected = std::max(0, fPenList->currentRow());
    // Signals are blocked so clearing and refilling the list does not call SelectPen on the charts
    // mid-rebuild.
    fPenList->blockSignals(true);
    fPenList->clear();
    DrawPenIcons();
    for (const TTrendItem& pen : fDoc.Def().fItems) {
        const size_t i = static_cast<size_t>(fPenList->count());
        fPenList->addItem(QString::fromStdString(pen.fCaption1));
        // Icons pair with items by index; items beyond the icon count get none.
        if (i < fPenIcons.size()) fPenList->item(static_cast<int>(i))->setIcon(fPenIcons[i]);
    }
    const int count = static_cast<int>(fDoc.Def().fItems.size());
    const int keep = selected < count ? selected : 0;
    if (count > 0) fPenList->setCurrentRow(keep);
    fPenList->blockSignals(false);
    fMain->BuildSeries(fDoc.Def().fItems, keep);
}

void TFrameFMXTrend::ApplyEntire() {
    fMain->ApplyEntire(fDoc.Def().fEntire);
}

void TFrameFMXTrend::CopyToComp(bool reset) {
    fComp->CopyFrom(*fMain, reset);
    // Without reset the comparison chart fetches, and its table follows the answer.
    if (reset) fCompTable->Fill();
}

}  // namespace krv
