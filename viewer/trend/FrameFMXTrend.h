#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "TrendDocument.h"

class QCheckBox;
class QListWidget;
class QStackedWidget;

namespace krv {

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

    TTrendDocument& Document() { return fDoc; }
    TTrendChart* MainChart() const { return fMain; }
    TTrendChart* CompChart() const { return fComp; }
    QStackedWidget* Tabs() const { return fTabs; }
    QListWidget* PenList() const { return fPenList; }

private:
    TTrendDocument fDoc;
    QStackedWidget* fTabs = nullptr;
    QListWidget* fPenList = nullptr;
    QCheckBox* fCompare = nullptr;
    TTrendChart* fMain = nullptr;
    TTrendChart* fComp = nullptr;
};

}  // namespace krv
