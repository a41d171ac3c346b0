#include "KRVExcel.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <vector>

#include "DebugLog.h"
#include "GnmWorkbookEngine.h"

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
      fEngine(engine ? std::move(engine) : MakeGnmWorkbookEngine()),
      fModel(*fEngine) {
    fControl = new TControl(this);
    fControl->setObjectName(QStringLiteral("fControl"));
    fControl->resize(100, 100);
    setWidget(fControl);
    setWidgetResizable(false);
    fTimer.setInterval(kTickMs);
    connect(&fTimer, &QTimer::timeout, this, &TKRVExcel::DoTImer);
    fTimer.start();
}

TKRVExcel::~TKRVExcel() {
    fTimer.stop();
    fModel.Clear();
}

QWidget* TKRVExcel::Control() const {
    return fControl;
}

void TKRVExcel::LoadFromStream(const QByteArray& data) {
    const std::vector<uint8_t> bytes(data.begin(), data.end());
    fImage = QImage();  // it shows the model's pixels, which the load frees
    try {
        fModel.LoadFromStream(bytes);
    } catch (...) {
        // Bytes that hold no workbook leave the surface as it was, blue without a picture.
        if (fModel.Engine().IsOpen())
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
    // The last picture stays until the next load.
    fModel.Clear();
}

void TKRVExcel::ClearTag() {
    fModel.ClearTag();
}

bool TKRVExcel::UpdateImage(bool bFirst) {
    const bool changed = fModel.UpdateImage(bFirst);
    if (changed) TakeImage();
    return changed;
}

void TKRVExcel::DoTImer() {
    // The engine's failures are logged; the tags stay dirty and the next tick tries again.
    try {
        if (fModel.Tick()) TakeImage();
    } catch (const std::exception& e) {
        DebugLog("spreadsheet update: %s", e.what());
    } catch (...) {
        DebugLog("spreadsheet update: unknown exception");
    }
}

void TKRVExcel::TakeImage() {
    const TSheetImage& img = fModel.Image();
    if (img.width > 0 && img.height > 0) {
        fImage = QImage(reinterpret_cast<const uchar*>(img.pixels.data()), img.width, img.height,
                        img.width * 4, QImage::Format_ARGB32_Premultiplied);
    } else {
        fImage = QImage();
    }
    fControl->resize(WidgetSize(fModel.Width()), WidgetSize(fModel.Height()));
    fControl->update();
}

void TKRVExcel::DoDoPaint(QPainter& painter) {
    painter.fillRect(fControl->rect(), QColor::fromRgba(0xFF0000FFu));
    if (!fImage.isNull()) painter.drawImage(0, 0, fImage);
}

}  // namespace krv
