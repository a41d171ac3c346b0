#pragma once

#include <QByteArray>
#include <QImage>
#include <QScrollArea>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ExcelModel.h"
#include "WorkbookEngine.h"

namespace krv {

class TSheetWork;

// The spreadsheet screen: sheet 1 of an XLS or XLSX workbook as a picture whose tag cells
// follow live values. A thin widget over TExcelModel; its 100 ms timer runs for the life
// of the control and does nothing without a loaded workbook.
class TKRVExcel : public QScrollArea {
    Q_OBJECT
public:
    // The engine defaults to the Gnumeric one.
    explicit TKRVExcel(QWidget* parent = nullptr, std::unique_ptr<WorkbookEngine> engine = {});
    ~TKRVExcel() override;

    // Opens the workbook on a worker while the window keeps running; the screen says that
    // it is loading meanwhile and makes no engine call. done gets "" once the workbook
    // shows, or why the bytes hold no readable workbook, on the window's thread. A newer
    // Load, a Clear or the screen's end drops a running load: its done never comes and its
    // workbook is freed. The screen's end waits for no worker: what runs is finished and
    // freed by the worker afterwards (SheetWorkKeeper.h).
    void Load(std::vector<uint8_t> bytes, std::function<void(const std::string&)> done);
    // A load, a tick's update or the freeing of a workbook runs: the worker holds the
    // engine.
    bool Loading() const;
    // Raise std::runtime_error when the bytes hold no readable workbook, or while Loading().
    // They and UpdateImage run on the caller's thread, after another screen's job.
    void LoadFromStream(const QByteArray& data);
    void LoadFromFile(const QString& path);
    // Ends the client and frees the workbook, a large one on the worker (Loading() until
    // then); the last picture stays painted. Drops a running load.
    void Clear();
    void ClearTag();
    bool UpdateImage(bool bFirst);
    void Init(QObject*) {}

    TExcelModel& Model();
    // The last picture (null when none) and the painting surface.
    const QImage& Image() const { return fImage; }
    QWidget* Control() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class TControl;
    void StartLoad(std::vector<uint8_t> bytes, std::function<void(const std::string&)> done);
    void LoadDone();
    void DoTImer();
    // Takes the model's new picture and sizes the surface to the shown area.
    void TakeImage();
    void DoDoPaint(QPainter& painter);

    QTimer fTimer;
    TControl* fControl = nullptr;
    // The engine, the model and their worker; handed on when the screen ends during a job.
    std::unique_ptr<TSheetWork> fWork;
    QImage fImage;              // over the model's pixels, without a copy
    bool fRightToLeft = false;  // of the picture's sheet

    std::function<void(const std::string&)> fLoadDone;
    bool fDropped = false;  // the running job's workbook is not shown
    // What the worker does: a load, a tick's write, calculation and render, or a free.
    enum class TJob { jNone, jLoad, jUpdate, jClose };
    TJob fJob = TJob::jNone;
    struct TNextLoad {
        std::vector<uint8_t> bytes;
        std::function<void(const std::string&)> done;
    };
    std::optional<TNextLoad> fNext;  // asked for while another ran
};

}  // namespace krv
