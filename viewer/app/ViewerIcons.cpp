/*
 * Maps each viewer icon to a freedesktop theme name and a bundled SVG name. It then builds a QIcon
 * from the theme with the bundled picture as fallback, or from the bundled picture alone when the
 * theme name is empty.
 */
#include "ViewerIcons.h"

namespace krv {

namespace {

struct TIconNames {
    const char* theme;  // freedesktop icon name; empty: the bundled picture only
    const char* bundled;
};

TIconNames NamesOf(TViewerIcon which) {
    switch (which) {
        case TViewerIcon::Menu:
            return {"open-menu", "menu"};
        case TViewerIcon::Back:
            return {"go-previous", "back"};
        case TViewerIcon::Alarm:
            // An empty theme name makes ViewerIcon skip the theme lookup, so the alarm always
            // shows its bundled picture.
            return {"", "alarm"};
        case TViewerIcon::Help:
            return {"help-browser", "help"};
        case TViewerIcon::Folder:
            return {"folder", "folder"};
        case TViewerIcon::Document:
            return {"text-x-generic", "document"};
        case TViewerIcon::PdfFile:
            return {"application-pdf", "pdf"};
        case TViewerIcon::ImageFile:
            return {"image-x-generic", "image"};
        case TViewerIcon::SpreadsheetFile:
            return {"x-office-spreadsheet", "spreadsheet"};
        // The orientation modes have no standard names.
        case TViewerIcon::OrientationLandscape:
            return {"", "orientation-landscape"};
        case TViewerIcon::OrientationPortrait:
            return {"", "orientation-portrait"};
        case TViewerIcon::OrientationAny:
            return {"", "orientation-any"};
    }
    // Reached only for a value outside the enumerators, such as a cast integer; it falls back to
    // the generic document picture.
    return {"", "document"};
}

}  // namespace

QIcon BundledIcon(TViewerIcon which) {
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(NamesOf(which).bundled)));
}

QIcon ViewerIcon(TViewerIcon which) {
    const TIconNames n = NamesOf(which);
    // With an empty theme name the bundled icon is returned directly, without asking the theme.
    if (n.theme[0] == '\0') return BundledIcon(which);
    return QIcon::fromTheme(QLatin1String(n.theme), BundledIcon(which));
}

}  // namespace krv
