#pragma once

#include <QUrl>
#include <functional>
#include <memory>

class QWidget;

namespace krv {

// The browser of the document tab behind a small interface, so the dispatcher's address
// handling is testable without starting a web engine.
class TWebPane {
public:
    virtual ~TWebPane() = default;
    virtual QWidget* Widget() = 0;
    virtual void Navigate(const QUrl& url) = 0;
    virtual QUrl Address() const = 0;
    // Drops the page (an empty address).
    virtual void Blank() = 0;
};

using TWebPaneFactory = std::function<std::unique_ptr<TWebPane>(QWidget* parent)>;

// The Qt WebEngine browser; made on first use, since starting the engine is costly.
std::unique_ptr<TWebPane> MakeWebEnginePane(QWidget* parent);

// Run by root (euid 0), the web engine's browser process refuses to start with its sandbox
// and ends the whole program: for root the sandbox is turned off, unless the environment
// already says what to do with it. Called before the application object exists.
void PrepareWebEngine(unsigned euid);

}  // namespace krv
