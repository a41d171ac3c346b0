#pragma once

#include <QWidget>

#include "TrendItem.h"

class QLineEdit;
class QSpinBox;

namespace krv {

class TSliderBox;

// The whole-chart editor's page: title and its font size, line weight, unit font size;
// "キャンセル" and "完了".
class TEntireEditorPage : public QWidget {
    Q_OBJECT
public:
    explicit TEntireEditorPage(QWidget* parent = nullptr);

    void SetValues(const TTrendEntire& e);
    TTrendEntire Values() const;

signals:
    void cancelClicked();
    void doneClicked();

private:
    QLineEdit* fTitle = nullptr;
    QSpinBox* fTitleFontSize = nullptr;
    TSliderBox* fLineWeight = nullptr;
    QSpinBox* fUnitFontSize = nullptr;
};

}  // namespace krv
