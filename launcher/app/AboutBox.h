#pragma once

#include <QDialog>

class QLabel;

namespace krv {

// The launcher's about box: title, file version and copyright from the version record.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

}  // namespace krv
