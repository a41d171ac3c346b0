#pragma once

#include <QByteArray>
#include <QImage>
#include <QScrollArea>
#include <QString>
#include <QTimer>
#include <memory>

#include "ExcelModel.h"
#include "WorkbookEngine.h"

namespace krv {

// The spreadsheet screen: sheet 1 of an XLS or XLSX workbook as a picture whose tag cells
// follow live values. A thin widget over TExcelModel; its 100 ms timer runs for the life
// of the control and does nothing without a loaded workbook.
class TKRVExcel : public QScrollArea {
    Q_OBJECT
public:
    // The engine defaults to the Gnumeric one.
    explicit TKRVExcel(QWidget* parent = nullptr, std::unique_ptr<WorkbookEngine> engine = {});
    ~TKRVExcel() override;

    // Raises std::runtime_error when the bytes hold no readable workbook.
    void LoadFromStream(const QByteArray& data);
    void LoadFromFile(const QString& path);
    void Clear();
    void ClearTag();
    bool UpdateImage(bool bFirst);
    void Init(QObject*) {}

    TExcelModel& Model() { return fModel; }
    // The last picture (null when none) and the painting surface.
    const QImage& Image() const { return fImage; }
    QWidget* Control() const;

private:
    class TControl;
    void DoTImer();
    // Takes the model's new picture and sizes the surface to the shown area.
    void TakeImage();
    void DoDoPaint(QPainter& painter);

    QTimer fTimer;
    TControl* fControl = nullptr;
    std::unique_ptr<WorkbookEngine> fEngine;
    TExcelModel fModel;
    QImage fImage;  // over the model's pixels, without a copy
};

}  // namespace krv
