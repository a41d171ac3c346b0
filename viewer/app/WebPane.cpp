/*
 * Supplies the Qt WebEngine implementation of TWebPane, a thin wrapper that forwards each call to
 * a QWebEngineView. It also prepares the environment before the engine starts.
 */
#include "WebPane.h"

#include <QWebEngineView>
#include <cstdlib>

#include "DebugLog.h"

namespace krv {

namespace {

class TWebEnginePane : public TWebPane {
public:
    // The view is parented to the given widget, which deletes it; the pane itself never does.
    explicit TWebEnginePane(QWidget* parent) : fView(new QWebEngineView(parent)) {}
    QWidget* Widget() override { return fView; }
    void Navigate(const QUrl& url) override { fView->setUrl(url); }
    QUrl Address() const override { return fView->url(); }
    void Blank() override { fView->setUrl(QUrl()); }

private:
    QWebEngineView* fView;  // owned by its parent widget
};

}  // namespace

std::unique_ptr<TWebPane> MakeWebEnginePane(QWidget* parent) {
    return std::make_unique<TWebEnginePane>(parent);
}

void PrepareWebEngine(unsigned euid) {
    if (euid != 0 || std::getenv("QTWEBENGINE_DISABLE_SANDBOX") != nullptr) return;
    // The overwrite flag 0 means a value already present is never replaced.
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    DebugLog("running as root: the web engine runs without its sandbox");
}

}  // namespace krv
