#pragma once

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "GridModel.h"
#include "TrackRange.h"

class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QCheckBox;
class QPushButton;
class QSlider;

namespace krv {

class TGridDelegate;
class TGridListModel;

// The list/grid panel screen: the panel's rows in the list lbGrid, refreshed by its own
// one-second timer (and by the main form's), with a switch editor (Rectangle1) and a
// track-bar editor (Rectangle2) over the list that write to a row's tag.
class TFrameGrid : public QWidget {
    Q_OBJECT
public:
    explicit TFrameGrid(QWidget* parent = nullptr);
    ~TFrameGrid() override;

    // Hides both editors and loads a panel file's bytes.
    void Load(const QByteArray& bytes);
    // Frees the rows and the client; the items stay on screen until the next load.
    void Clear();
    // One refresh tick.
    void RefreshItems();
    void Timer1Timer() { RefreshItems(); }

    // The editors for the item at row (what a click on its switch or bar opens).
    void ShowSwitch(int row);
    void ShowTrackBar(int row);
    void HideEditors();

    // What a click at a point of lbGrid's viewport does: the switch picture of a switch row
    // opens its editor, the bar of a track row its editor, anything else hides both.
    void ClickAt(const QPoint& viewportPos);

    TGridModel& Model() { return fGrid; }
    QListView* List() const { return lbGrid; }

    // Shows a failed write; unset: a modal message box.
    std::function<void(const QString&)> fShowMessage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildSwitchEditor();
    void BuildTrackEditor();
    void CentreEditor(QFrame* editor);
    void imgCheckboxClick(int row);
    void imgTrackClick(int row);
    void btnOK1Click();
    void SkinFMXButton2Click();
    void tbTrackBar1Change();
    void btnAddCountClick();
    void btnDecCountClick();
    void StepCountBy(int dir);
    // Changes the track range with change and fires the change handler when the position
    // moved, as the track bar does.
    template <typename F>
    void SetTrack(F change);
    void SyncSlider();
    // The end of an editor's OK: it stays open when nothing was written, else it closes
    // and a failed write is reported.
    void Finish(QFrame* editor, const TGridWriteResult& r);
    void ShowMessage(const QString& text);
    void PollFirstFrame();

    TGridModel fGrid;
    TGridListModel* fItems = nullptr;
    TGridDelegate* fDelegate = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* fFirstFrame = nullptr;
    QListView* lbGrid = nullptr;
    // lbGrid's viewport, kept so that the filter never has to ask the list for it.
    QWidget* fViewport = nullptr;

    QFrame* Rectangle1 = nullptr;
    QLabel* lblLink = nullptr;
    QCheckBox* sbTest = nullptr;
    QPushButton* btnOK1 = nullptr;
    QPushButton* SkinFMXButton1 = nullptr;
    TGridTicket fSwitchTicket;

    QFrame* Rectangle2 = nullptr;
    QLabel* lblWriteTrack = nullptr;
    QSlider* tbTrackBar1 = nullptr;
    QPushButton* btnDecCount = nullptr;
    QPushButton* btnAddCount = nullptr;
    QLineEdit* edtCount = nullptr;
    QPushButton* SkinFMXButton2 = nullptr;
    QPushButton* SkinFMXButton3 = nullptr;
    TGridTicket fTrackTicket;
    TTrackRange fTrack;
    bool fbChanging2 = false;
};

}  // namespace krv
