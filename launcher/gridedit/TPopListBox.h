#pragma once

#include <QListWidget>
#include <functional>

namespace krv {

// The drop-down list of the list editors: a top-level list without activation, so the
// editor keeps the keyboard focus; it draws its selection as focused. Rows have one height.
class TPopListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TPopListBox(QWidget* parent = nullptr);

    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int h);
    // Replaces the items, each one ItemHeight high.
    void SetItems(const QStringList& items);
    QStringList Items() const;
    // The selected item's text, empty when none is selected.
    QString SelectedText() const;

    // Raised after a mouse button was released on the list (the editor closes it then).
    std::function<void()> OnReleased;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int FItemHeight;
};

}  // namespace krv
