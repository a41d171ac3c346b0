#include "AboutBox.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "LauncherVersion.h"

namespace krv {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(373, 83);
    // Only the FileVersion and LegalCopyright strings of this record are read below, each
    // converted from std::string.
    const TEXEVersionData& v = ExeVersionData();

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(7, 7, 281, 69);

    auto* icon = new QLabel(panel);
    icon->setObjectName(QStringLiteral("ProgramIcon"));
    icon->setGeometry(14, 5, 38, 33);
    // The icon is the application-wide one, scaled to 32x32 pixels inside a 38x33 label.
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));

    // No companion package is looked up on this platform.
    auto* instVer = new QLabel(panel);
    // This label is given a name and a position but no text.
    instVer->setObjectName(QStringLiteral("InstVer"));
    instVer->move(64, 8);

    auto* product = new QLabel(QStringLiteral("KRVMultiViewer"), panel);
    product->setObjectName(QStringLiteral("ProductName"));
    QFont big = product->font();
    big.setPixelSize(13);
    product->setFont(big);
    product->move(64, 26);
    product->adjustSize();

    auto* version =
        new QLabel(QStringLiteral("Ver ") + QString::fromStdString(v.FileVersion), panel);
    version->setObjectName(QStringLiteral("Version"));
    // The version sits at x 172, on the product name's line and 3 pixels lower than its y of 26.
    version->move(172, 29);
    version->adjustSize();

    auto* copyright = new QLabel(QString::fromStdString(v.LegalCopyright), panel);
    copyright->setObjectName(QStringLiteral("Copyright"));
    copyright->move(64, 46);
    copyright->adjustSize();

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setGeometry(301, 7, 65, 33);
    // setDefault lets Enter press OK, and clicked maps to accept(), so exec() returns Accepted.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace krv
