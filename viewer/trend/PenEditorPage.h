#pragma once

#include <QWidget>

#include "PenEditorModel.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

namespace krv {

// The pen editor's page: type, caption, colour, minimum, maximum, marker, tag (with "..."
// for the tag browser) and unit; "キャンセル", "完了" and "削除".
class TPenEditorPage : public QWidget {
    Q_OBJECT
public:
    explicit TPenEditorPage(QWidget* parent = nullptr);

    void SetValues(const TPenEditorValues& v);
    TPenEditorValues Values() const;
    void SetDeleteVisible(bool visible);

signals:
    void cancelClicked();
    void doneClicked();
    void deleteClicked();
    void tagListClicked();

private:
    // The colour box: "0" to "9" with a swatch of each palette colour.
    void FillColorCombo();

    QComboBox* fType = nullptr;
    QLineEdit* fCaption = nullptr;
    QComboBox* fColor = nullptr;
    QDoubleSpinBox* fMin = nullptr;
    QDoubleSpinBox* fMax = nullptr;
    QComboBox* fMarker = nullptr;
    QLineEdit* fTag = nullptr;
    QLineEdit* fUnit = nullptr;
    QPushButton* fDelete = nullptr;
};

}  // namespace krv
