#pragma once

#include <QImage>
#include <QWidget>

namespace krv {

// Shows one image centred at a scale that fits it into the widget with a margin.
class TImageViewer : public QWidget {
    Q_OBJECT
public:
    explicit TImageViewer(QWidget* parent = nullptr);

    // Decodes the picture at most at the screen's size. Returns why it cannot be shown
    // (no picture this build can decode, or past the decoding budget; the shown image
    // stays), or an empty text.
    QString LoadFile(const QString& path);
    void Clear();
    const QImage& Image() const { return fImage; }
    double Scale() const { return fScale; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ImageViewer1Resize();

    QImage fImage;
    double fScale = 1.0;
};

// The most a picture may take while it is decoded.
inline constexpr int kDecodeBudgetMiB = 512;

// The size a picture of `image` pixels is decoded at to be shown on `screen` pixels: its
// own when it fits, else scaled into the screen keeping its proportions.
QSize DecodeSize(const QSize& image, const QSize& screen);

// 0.9 of the scale at which an image of iw x ih just fits a view of vw x vh.
double FitScale(int vw, int vh, int iw, int ih);

}  // namespace krv
