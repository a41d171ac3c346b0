#pragma once

#include <QImage>
#include <QWidget>

namespace krv {

// Shows one image centred at a scale that fits it into the widget with a margin.
class TImageViewer : public QWidget {
    Q_OBJECT
public:
    explicit TImageViewer(QWidget* parent = nullptr);

    // False when the file is no image this build can decode (the shown image stays).
    bool LoadFile(const QString& path);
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

// 0.9 of the scale at which an image of iw x ih just fits a view of vw x vh.
double FitScale(int vw, int vh, int iw, int ih);

}  // namespace krv
