#pragma once

#include <QIcon>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TagBrowserModel.h"
#include "TrendDocument.h"

class QCheckBox;
class QFileDialog;
class QGridLayout;
class QLabel;
class QIODevice;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace krv {

class TCatalogueFetcher;
class TChartValueTable;
class TEntireEditorPage;
class TPenEditorPage;
class TTagBrowserPage;
class TTrendChart;

// The trend screen: a trend definition shown on the main chart, with a comparison chart
// below it that copies the main one. Tabs: 0 the charts, 1 the pen editor, 2 the tag
// browser, 3 the whole-chart editor (the editors plug into pages 1 to 3).
class TFrameFMXTrend : public QWidget {
    Q_OBJECT
public:
    explicit TFrameFMXTrend(QWidget* parent = nullptr);
    ~TFrameFMXTrend() override;

    // Shows a trend file's bytes, loaded from path ("" for none). True when the whole file
    // was read; the screen shows what was read in any case.
    bool Load(const QByteArray& bytes, const std::string& path);
    // Back to an empty definition.
    void Init();
    // The screen keeps its definition while other documents are shown.
    void Clear() {}
    // The back step: true when it is for the dispatcher, false when the screen went back
    // from one of its editors itself.
    bool DoPrior();
    // Writes the definition back to its file when the rules allow (see TTrendDocument).
    bool AutoSave();

    // The main chart's pens, series and pen list from the definition; its whole-chart
    // settings; and the comparison chart as a copy of the main one.
    void BuildSeries();
    void ApplyEntire();
    void CopyToComp(bool reset);

    // --- pen list and editors
    // Opens the pen editor for pen index (-1: a new pen).
    void EditPen(int index);
    // Frees all pens; "+" is enabled again.
    void ClearItems();
    // The pen list's icons from the pens.
    void DrawPenIcons();
    // Shows the tag browser; with reload its catalogue is taken again (the trend file's
    // lines, else the project's, else the server's).
    void ShowTagList(bool reload);
    // The pen being edited (-1: a new one).
    int EditIndex() const { return fiEdit; }

    // --- value tables and export
    void OpenTables();
    void CloseTables();
    bool TablesOpen() const { return fbDigital; }
    // The main chart's table of the current window as CSV (UTF-8, CR LF); true when written.
    bool SaveCSV(QIODevice& out);
    // Writes that CSV to path through a temporary file; a failure is shown in a message.
    bool ExportCsv(const QString& path);

    TTrendDocument& Document() { return fDoc; }
    TTrendChart* MainChart() const { return fMain; }
    TTrendChart* CompChart() const { return fComp; }
    QStackedWidget* Tabs() const { return fTabs; }
    QListWidget* PenList() const { return fPenList; }
    // The line above the charts that says why the last file did not load (hidden otherwise).
    QLabel* LoadErrorLabel() const { return fLoadError; }
    TPenEditorPage* PenEditor() const { return fPenEditor; }
    TTagBrowserPage* TagBrowser() const { return fTagBrowser; }
    TEntireEditorPage* EntireEditor() const { return fEntireEditor; }
    TChartValueTable* MainTable() const { return fMainTable; }
    TChartValueTable* CompTable() const { return fCompTable; }
    const std::vector<QIcon>& PenIcons() const { return fPenIcons; }
    const std::vector<std::string>& ProjectList() const { return fslProjectList; }
    const TTagBrowserModel& Browser() const { return fBrowser; }

private:
    // Parts of the screen beyond the charts: the pen list header, the editors' pages, the
    // chart grid with the value tables.
    void BuildEditors(QWidget* penColumn);
    QWidget* BuildChartGrid(QWidget* parent);
    void ApplyGridSizes();
    void UpdateAddButton();
    // The editors' handlers.
    void CancelAction();
    void CompletePenEditor();
    void ConfirmDelete();
    void DeleteEditedPen();
    void EditEntire();
    void CompleteEntire();
    void ListTags();
    void SelectTagEntry(const QString& text);
    void OnCatalogue(std::vector<std::string> lines);
    void ChooseCsvFile();
    // After a pen was added, changed or deleted: redraw, refetch, copy, write back.
    void AfterPenEdit();

    TTrendDocument fDoc;
    QStackedWidget* fTabs = nullptr;
    QListWidget* fPenList = nullptr;
    QCheckBox* fCompare = nullptr;
    QLabel* fLoadError = nullptr;
    TTrendChart* fMain = nullptr;
    TTrendChart* fComp = nullptr;

    QPushButton* fAdd = nullptr;
    QPushButton* fEdit = nullptr;
    QPushButton* fEntireButton = nullptr;
    QPushButton* fCsv = nullptr;
    TPenEditorPage* fPenEditor = nullptr;
    TTagBrowserPage* fTagBrowser = nullptr;
    TEntireEditorPage* fEntireEditor = nullptr;
    TChartValueTable* fMainTable = nullptr;
    TChartValueTable* fCompTable = nullptr;
    QGridLayout* fGrid = nullptr;
    QFileDialog* fCsvDialog = nullptr;
    std::vector<QIcon> fPenIcons;
    int fiEdit = -1;
    bool fbDigital = false;
    std::vector<std::string> fslProjectList;
    TTagBrowserModel fBrowser;
    std::unique_ptr<TCatalogueFetcher> fCatalogue;
};

}  // namespace krv
