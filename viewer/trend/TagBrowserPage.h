#pragma once

#include <QWidget>
#include <vector>

#include "TagBrowserModel.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace krv {

// The tag browser's page: the folder button and label above the list of folders and tag
// entries, and "キャンセル".
class TTagBrowserPage : public QWidget {
    Q_OBJECT
public:
    explicit TTagBrowserPage(QWidget* parent = nullptr);

    void Show(const TBrowserHeader& header, const std::vector<TBrowserEntry>& entries);
    QListWidget* List() const { return fList; }

signals:
    void folderUpClicked();
    void folderEntered(const QString& name);
    void entrySelected(const QString& text);
    void cancelClicked();

private:
    void OnActivated(QListWidgetItem* item);

    QPushButton* fFolder = nullptr;
    QLabel* fLabel = nullptr;
    QListWidget* fList = nullptr;
};

}  // namespace krv
