#pragma once

#include <QPointF>
#include <QWidget>
#include <functional>
#include <memory>

#include "DocumentCommand.h"
#include "MemStream.h"
#include "PaintCache.h"
#include "ScreenPage.h"

namespace krv {

class TKRVComm;

// Double-click notification: the sender and the mouse position in screen coordinates.
using TDblClickNotify = std::function<void(QObject* sender, QPointF po)>;

// The graphic screen control: one screen page with its drawing objects, painted scaled to
// the control's width. Hit regions of the last paint stay with the objects, in page
// coordinates (ToPage maps a point of the control there).
class TKRVChart : public QWidget {
    Q_OBJECT
public:
    explicit TKRVChart(QWidget* parent = nullptr);
    ~TKRVChart() override;

    // Clears the control and its server client, then reads a screen file with a rename map.
    // Throws std::runtime_error when the file cannot be read; the objects read so far stay.
    void LoadFromStream(TMemStream& sr, const TRenameMap& ren);
    // Frees the objects and the picture; the page becomes 640 x 480. The background colour
    // stays.
    void Clear();
    // Asks for a repaint of the whole control.
    void Repaint();

    TScreenPage& Page() { return fPage; }
    const TScreenPage& Page() const { return fPage; }
    TKRVComm& Comm() { return *fComm; }
    TPaintCache& Cache() { return fCache; }

    // A point of the control in page units.
    QPointF ToPage(QPointF local) const;
    // Fit size of the page in view units, written by the zoom host.
    float fWidth0 = 0;
    float fHeight0 = 0;
    TDblClickNotify fDblClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TScreenPage fPage;
    TPaintCache fCache;
    std::unique_ptr<TKRVComm> fComm;
};

}  // namespace krv
