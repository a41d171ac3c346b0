#include "KRVExcel.h"

#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "BackgroundTask.h"
#include "DebugLog.h"
#include "GnmWorkbookEngine.h"
#include "LibraryContext.h"
#include "SheetWork.h"
#include "SheetWorkKeeper.h"

namespace krv {

namespace {

constexpr int kTickMs = 100;
// Workbooks read from a file; the viewer's documents have the same bound.
constexpr qint64 kMaxWorkbookBytes = qint64{256} << 20;

int WidgetSize(int32_t pixels) {
    return std::clamp<int32_t>(pixels, 0, QWIDGETSIZE_MAX);
}

}  // namespace

// The surface that shows the picture: blue over its whole rectangle, the picture unscaled.
class TKRVExcel::TControl : public QWidget {
public:
    explicit TControl(TKRVExcel* owner) : QWidget(nullptr), fOwner(owner) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        fOwner->DoDoPaint(painter);
    }

private:
    TKRVExcel* fOwner;
};

TKRVExcel::TKRVExcel(QWidget* parent, std::unique_ptr<WorkbookEngine> engine)
    : QScrollArea(parent),
      fWork(std::make_unique<TSheetWork>(engine ? std::move(engine) : MakeGnmWorkbookEngine())) {
    fControl = new TControl(this);
    fControl->setObjectName(QStringLiteral("fControl"));
    fControl->resize(100, 100);
    setWidget(fControl);
    setWidgetResizable(false);
    fTimer.setInterval(kTickMs);
    connect(&fTimer, &QTimer::timeout, this, &TKRVExcel::DoTImer);
    fTimer.start();
    connect(&fWork->Task(), &TBackgroundTask::finished, this, &TKRVExcel::LoadDone);
}

TKRVExcel::~TKRVExcel() {
    fTimer.stop();
    fImage = QImage();
    // The client ends with the screen (the worker never touches it).
    Model().Disconnect();
    disconnect(&fWork->Task(), nullptr, this, nullptr);
    // Neither a running job nor the freeing of a large workbook is waited for: the worker
    // ends them on its own.
    if (fWork->Running() || Model().Engine().IsOpen()) KeepSheetWork(std::move(fWork));
}

TExcelModel& TKRVExcel::Model() {
    return fWork->Model();
}

bool TKRVExcel::Loading() const {
    return fWork->Running();
}

void TKRVExcel::Load(std::vector<uint8_t> bytes, std::function<void(const std::string&)> done) {
    if (Loading()) {
        // The newer workbook wins; it opens once the worker has let go of the engine.
        fDropped = true;
        fLoadDone = nullptr;
        fNext = TNextLoad{std::move(bytes), std::move(done)};
        return;
    }
    StartLoad(std::move(bytes), std::move(done));
}

void TKRVExcel::StartLoad(std::vector<uint8_t> bytes,
                          std::function<void(const std::string&)> done) {
    fImage = QImage();  // it shows the model's pixels, which the worker replaces
    Model().Disconnect();
    fDropped = false;
    fJob = TJob::jLoad;
    fLoadDone = std::move(done);
    // The note on the blue surface shows at the top left of the view.
    fControl->resize(viewport()->size());
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    fControl->update();
    fWork->Start([bytes = std::move(bytes)](TExcelModel& m) { m.OpenWorkbook(bytes); },
                 "the workbook cannot be read");
}

void TKRVExcel::LoadDone() {
    const TJob job = fJob;
    fJob = TJob::jNone;
    if (job == TJob::jUpdate && !fWork->Error().empty()) {
        // The tags stay dirty and the next tick tries again.
        DebugLog("spreadsheet update: %s", fWork->Error().c_str());
    }
    if (job == TJob::jClose && !fWork->Error().empty())
        DebugLog("spreadsheet: freeing the workbook failed: %s", fWork->Error().c_str());
    if (fNext) {
        TNextLoad next = std::move(*fNext);
        fNext.reset();
        StartLoad(std::move(next.bytes), std::move(next.done));  // frees this one first
        return;
    }
    if (fDropped) {
        fDropped = false;
        if (job != TJob::jClose) Clear();  // freed on the worker too
        fControl->update();
        return;
    }
    if (job == TJob::jClose) {
        fControl->update();
        return;
    }
    if (job == TJob::jUpdate) {
        TakeImage();
        return;
    }
    auto done = std::move(fLoadDone);
    fLoadDone = nullptr;
    std::string error = fWork->Error();
    if (error.empty()) {
        try {
            Model().Connect();
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "the workbook cannot be shown";
        }
    }
    if (Model().Engine().IsOpen())
        TakeImage();
    else
        fControl->update();
    if (done) done(error);
}

void TKRVExcel::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The loading note covers the view, also when the screen was laid out after the load
    // began (it was hidden then).
    if (fJob == TJob::jLoad) fControl->resize(viewport()->size());
}

QWidget* TKRVExcel::Control() const {
    return fControl;
}

void TKRVExcel::LoadFromStream(const QByteArray& data) {
    if (Loading()) throw std::runtime_error("a workbook is still loading");
    // Waits its turn inside the library behind another screen's worker.
    const std::lock_guard<std::mutex> turn(EngineMutex());
    const std::vector<uint8_t> bytes(data.begin(), data.end());
    fImage = QImage();  // it shows the model's pixels, which the load frees
    try {
        Model().LoadFromStream(bytes);
    } catch (...) {
        // Bytes that hold no workbook leave the surface as it was, blue without a picture.
        if (Model().Engine().IsOpen())
            TakeImage();
        else
            fControl->update();
        throw;
    }
    TakeImage();
}

void TKRVExcel::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(path.toStdString() + ": " + file.errorString().toStdString());
    if (file.size() > kMaxWorkbookBytes)
        throw std::runtime_error(path.toStdString() + ": the file is too large");
    LoadFromStream(file.readAll());
}

void TKRVExcel::Clear() {
    // The client ends at once; the worker never touches it.
    Model().Disconnect();
    if (Loading()) {
        // The worker holds the engine: the running load is dropped and freed when it ends.
        fDropped = true;
        fLoadDone = nullptr;
        fNext.reset();
        return;
    }
    // The last picture stays until the next load. A large workbook takes a moment to let
    // go of: the worker frees it.
    if (!Model().Engine().IsOpen()) {
        Model().Clear();
        return;
    }
    fJob = TJob::jClose;
    fWork->Start([](TExcelModel& m) { m.CloseWorkbook(); }, "unknown exception");
}

void TKRVExcel::ClearTag() {
    if (Loading()) return;  // the worker is scanning them
    Model().ClearTag();
}

bool TKRVExcel::UpdateImage(bool bFirst) {
    if (Loading()) return false;
    const std::lock_guard<std::mutex> turn(EngineMutex());
    const bool changed = Model().UpdateImage(bFirst);
    if (changed) TakeImage();
    return changed;
}

void TKRVExcel::DoTImer() {
    // The library's own queued work runs here, while no job holds the engine.
    RunLibraryCallbacks();
    if (Loading()) return;
    // The client's values are taken here; writing them, the calculation (seconds for a
    // long log of running totals) and the render run on the worker.
    bool due = false;
    try {
        due = Model().TickValues();
    } catch (const std::exception& e) {
        DebugLog("spreadsheet update: %s", e.what());
    } catch (...) {
        DebugLog("spreadsheet update: unknown exception");
    }
    if (!due) return;
    fImage = fImage.copy();  // the worker renders into the model's pixels meanwhile
    fJob = TJob::jUpdate;
    fWork->Start([](TExcelModel& m) { m.WriteAndRender(); }, "unknown exception");
}

void TKRVExcel::TakeImage() {
    const TSheetImage& img = Model().Image();
    if (img.width > 0 && img.height > 0) {
        fImage = QImage(reinterpret_cast<const uchar*>(img.pixels.data()), img.width, img.height,
                        img.width * 4, QImage::Format_ARGB32_Premultiplied);
    } else {
        fImage = QImage();
    }
    // A right-to-left sheet shows from its right end, where its first column stands, as
    // spreadsheet programs show it.
    fRightToLeft = Model().Layout().rightToLeft;
    setLayoutDirection(fRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    fControl->resize(WidgetSize(Model().Width()), WidgetSize(Model().Height()));
    fControl->update();
}

void TKRVExcel::DoDoPaint(QPainter& painter) {
    painter.fillRect(fControl->rect(), QColor::fromRgba(0xFF0000FFu));
    if (!fImage.isNull()) {
        // The first page of a right-to-left area is its right end.
        const int x = fRightToLeft ? fControl->width() - fImage.width() : 0;
        painter.drawImage(x, 0, fImage);
    }
    if (fJob == TJob::jLoad && !fDropped) {
        painter.setPen(Qt::white);
        painter.drawText(QRect(QPoint(0, 0), viewport()->size()).adjusted(12, 12, -12, -12),
                         Qt::AlignLeft | Qt::AlignTop, tr("Loading …"));
    }
}

}  // namespace krv
