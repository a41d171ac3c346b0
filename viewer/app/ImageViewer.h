#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

namespace krv {

class TBackgroundTask;

// Decodes the picture at path at most at screen's size into image; returns why it cannot
// be shown, or an empty text.
using TImageDecoder =
    std::function<QString(const QString& path, const QSize& screen, QImage& image)>;

// Shows one image centred at a scale that fits it into the widget with a margin.
class TImageViewer : public QWidget {
    Q_OBJECT
public:
    // Pictures are decoded with decode, DecodePicture when it is empty.
    explicit TImageViewer(QWidget* parent = nullptr, TImageDecoder decode = {});
    ~TImageViewer() override;

    // Decodes the picture at most at the screen's size on a worker while the window keeps
    // running; the view says it is loading. done gets, on the window's thread, why it
    // cannot be shown (no picture this build can decode, or past the decoding budget; the
    // shown image stays) or an empty text once it shows. A newer Load, a Clear or the
    // view's end drops a running one: its done never comes.
    void Load(const QString& path, std::function<void(const QString&)> done);
    bool Loading() const;
    void Clear();
    const QImage& Image() const { return fImage; }
    double Scale() const { return fScale; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ImageViewer1Resize();
    QSize ScreenSize() const;
    void StartDecode(const QString& path, std::function<void(const QString&)> done);
    void DecodeDone();

    QImage fImage;
    double fScale = 1.0;

    TImageDecoder fDecode;
    std::unique_ptr<TBackgroundTask> fDecoder;
    QImage fDecoded;  // written by the worker before it ends
    QString fWhy;     // likewise
    std::function<void(const QString&)> fDecodeDone;
    std::optional<std::pair<QString, std::function<void(const QString&)>>> fNext;
    std::optional<int> fSavedLimit;  // Qt's own allocation limit while a decode runs
};

// Decodes the picture at path at most at screen's size into image; returns why it cannot
// be shown, or an empty text. Any thread; Qt's allocation limit must allow the budget.
QString DecodePicture(const QString& path, const QSize& screen, QImage& image);

// The most a picture may take while it is decoded.
inline constexpr int kDecodeBudgetMiB = 512;

// The size a picture of `image` pixels is decoded at to be shown on `screen` pixels: its
// own when it fits, else scaled into the screen keeping its proportions.
QSize DecodeSize(const QSize& image, const QSize& screen);

// 0.9 of the scale at which an image of iw x ih just fits a view of vw x vh.
double FitScale(int vw, int vh, int iw, int ih);

}  // namespace krv
