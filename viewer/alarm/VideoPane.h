#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QVideoFrame;
class QVideoSink;

namespace krv {

// Where the alarm document player draws: the frames of a video sink painted by a plain
// widget. A video widget would bring a native child window, which breaks the window's
// other GL pane (the web view) on a display without a GPU. Without a picture (a sound,
// or nothing yet) the pane shows a line of text: the document's name or why it cannot
// be shown.
class TVideoPane : public QWidget {
    Q_OBJECT
public:
    explicit TVideoPane(QWidget* parent = nullptr);

    QVideoSink* VideoSink() const { return fSink; }
    // Drops the last frame and shows text instead (until the next frame).
    void SetText(const QString& text);
    QString Text() const { return fText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FrameChanged(const QVideoFrame& frame);

    QVideoSink* fSink;
    QImage fFrame;
    QString fText;
};

}  // namespace krv
