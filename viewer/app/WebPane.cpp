#include "WebPane.h"

#include <QWebEngineView>

namespace krv {

namespace {

class TWebEnginePane : public TWebPane {
public:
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

}  // namespace krv
