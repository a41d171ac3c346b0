#pragma once

#include <QIcon>

namespace krv {

// The pictures of the viewer's buttons and menu rows.
enum class TViewerIcon {
    Menu,
    Back,
    Alarm,
    Help,
    Folder,
    Document,
    PdfFile,
    ImageFile,
    SpreadsheetFile,
    OrientationLandscape,  // orientation mode 0 (automatic: landscape)
    OrientationPortrait,   // mode 1
    OrientationAny,        // mode 2
};

// The desktop icon theme's picture when the theme has one, else the one bundled with the
// program (SVG). Never null.
QIcon ViewerIcon(TViewerIcon which);

// The bundled picture alone (what a desktop without an icon theme shows).
QIcon BundledIcon(TViewerIcon which);

}  // namespace krv
