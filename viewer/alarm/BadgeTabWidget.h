#pragma once

#include <QTabBar>
#include <QTabWidget>
#include <map>

namespace krv {

// Tabs that carry a count badge at the top right of their header (none for 0 or less).
class TBadgeTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TBadgeTabBar(QWidget* parent = nullptr) : QTabBar(parent) {}

    void SetBadge(int index, int count);
    int Badge(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::map<int, int> fBadges;
};

class TBadgeTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit TBadgeTabWidget(QWidget* parent = nullptr);

    void SetBadge(QWidget* page, int count);
    int Badge(QWidget* page) const;

private:
    TBadgeTabBar* fBar;
};

}  // namespace krv
