#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

#include "RecentList.h"

class QAction;
class QMenu;

namespace krv {

// The recent-file list as menu items: the paths under a submenu or inserted after an item,
// and likewise their distinct folders. The list is kept in the user's OFH.ini (QSettings,
// organisation "RazOdoZo") under the value named by the key name, every path followed by
// CR LF.
class TOpenFileHistories : public QObject {
    Q_OBJECT
public:
    explicit TOpenFileHistories(QObject* parent = nullptr);

    // Setting one file mode clears the other; the folder pair behaves the same. A menu or
    // item that is destroyed is forgotten.
    void SetSubFileItem(QMenu* menu);
    void SetUpFileItem(QAction* item);
    void SetSubFolderItem(QMenu* menu);
    void SetUpFolderItem(QAction* item);
    int MaxHistory() const { return fList.MaxHistory(); }
    void SetMaxHistory(int max) { fList.SetMaxHistory(max); }

    // An empty key name stands for the current one.
    void GetHistories(const QString& keyName = {});
    void SaveHistories(const QString& keyName = {});
    void AddHistory(const QString& fileName);
    void ClearHistory();
    // Frees the items made before, stores and reads the list again, and rebuilds the menu.
    void UpDate();

    QString SelfKeyName;
    QStringList Entries() const;

    // A file item was chosen: the item and its path; a folder item: the item and its folder.
    std::function<void(QAction* sender, const QString& fileName)> OnOpenFile;
    std::function<void(QAction* sender, const QString& folder)> OnOpenDialog;

private:
    void FreeItems();
    QAction* MakeItem(const QString& caption, int tag, bool folder);
    static void InsertAfter(QAction* anchor, int offset, QAction* item);

    QPointer<QMenu> FSubFileItem;
    QPointer<QMenu> FSubFolderItem;
    QPointer<QAction> FUpFileItem;
    QPointer<QAction> FUpFolderItem;
    TRecentList fList;
    std::vector<QPointer<QAction>> ItemList;
};

}  // namespace krv
