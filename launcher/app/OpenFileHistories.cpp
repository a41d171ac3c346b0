/*
 * Keeps the recent-path list in memory, reads and writes it as one text value in INI settings, and
 * mirrors it as menu actions. GetHistories reads the stored text and builds file and folder items
 * in whichever modes are set. AddHistory only changes the list in memory, and SaveHistories merges
 * and writes it. UpDate frees, saves and reads in that order, since GetHistories adds items
 * without removing earlier ones.
 */
#include "OpenFileHistories.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <algorithm>

namespace krv {

namespace {

// Every call opens the same user-scope file, so reads and writes made in different methods meet.
QSettings Store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("RazOdoZo"),
                     QStringLiteral("OFH"));
}

QString Caption(int n, const QString& text) {
    return QString::fromStdString(TRecentList::Prefix(n)) + text;
}

}  // namespace

TOpenFileHistories::TOpenFileHistories(QObject* parent) : QObject(parent) {}

void TOpenFileHistories::SetSubFileItem(QMenu* menu) {
    FSubFileItem = menu;
    // Only a non-null menu clears the inserted-item mode; passing null leaves the other setting as
    // it is.
    if (menu) FUpFileItem = nullptr;
}

void TOpenFileHistories::SetUpFileItem(QAction* item) {
    FUpFileItem = item;
    if (item) FSubFileItem = nullptr;
}

void TOpenFileHistories::SetSubFolderItem(QMenu* menu) {
    FSubFolderItem = menu;
    if (menu) FUpFolderItem = nullptr;
}

void TOpenFileHistories::SetUpFolderItem(QAction* item) {
    FUpFolderItem = item;
    if (item) FSubFolderItem = nullptr;
}

QStringList TOpenFileHistories::Entries() const {
    QStringList out;
    for (const std::string& p : fList.Entries()) out << QString::fromStdString(p);
    return out;
}

QAction* TOpenFileHistories::MakeItem(const QString& caption, int tag, bool folder) {
    auto* item = new QAction(caption, parent() ? parent() : this);
    item->setData(tag);
    // The path is looked up by tag when the item fires, so it follows the list as it is then; a
    // tag past the end does nothing.
    connect(item, &QAction::triggered, this, [this, item, tag, folder] {
        if (tag < 0 || static_cast<size_t>(tag) >= fList.Entries().size()) return;
        const std::string& path = fList.Entries()[tag];
        if (folder) {
            if (OnOpenDialog)
                OnOpenDialog(item, QString::fromStdString(TRecentList::FolderOf(path)));
        } else if (OnOpenFile) {
            OnOpenFile(item, QString::fromStdString(path));
        }
    });
    ItemList.emplace_back(item);
    return item;
}

void TOpenFileHistories::InsertAfter(QAction* anchor, int offset, QAction* item) {
    for (QObject* o : anchor->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(o);
        if (!menu) continue;
        const QList<QAction*> actions = menu->actions();
        // The item lands offset places after the anchor, so offsets 0, 1, 2 keep list order. Past
        // the end, value() gives null and inserting before null appends. An anchor in no menu gets
        // no item.
        const int at = actions.indexOf(anchor) + offset + 1;
        menu->insertAction(actions.value(at, nullptr), item);
        return;
    }
}

void TOpenFileHistories::GetHistories(const QString& keyName) {
    if (!keyName.isEmpty()) SelfKeyName = keyName;
    fList.SetStored(Store().value(SelfKeyName).toString().toStdString());
    const std::vector<std::string>& entries = fList.Entries();
    if (entries.empty()) return;
    std::vector<std::string> folders;
    for (size_t i = 0; i < entries.size(); ++i) {
        const int tag = static_cast<int>(i);
        const QString path = QString::fromStdString(entries[i]);
        if (FSubFileItem) {
            FSubFileItem->addAction(MakeItem(Caption(tag, path), tag, false));
            FSubFileItem->setEnabled(true);
        }
        if (FUpFileItem) {
            FUpFileItem->setVisible(true);
            InsertAfter(FUpFileItem, tag, MakeItem(Caption(tag, path), tag, false));
        }
        if (!FSubFolderItem && !FUpFolderItem) continue;
        const std::string folder = TRecentList::FolderOf(entries[i]);
        // Folders have their own numbering, and a folder item carries the tag of the first entry
        // in that folder; e.g. /a/x, /b/y, /a/z give /a as folder 0 with tag 0 and /b as folder 1
        // with tag 1, and /a/z adds none.
        if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
        const int n = static_cast<int>(folders.size());
        folders.push_back(folder);
        const QString caption = Caption(n, QString::fromStdString(folder));
        if (FSubFolderItem) {
            FSubFolderItem->addAction(MakeItem(caption, tag, true));
            FSubFolderItem->setEnabled(true);
        }
        if (FUpFolderItem) {
            FUpFolderItem->setVisible(true);
            InsertAfter(FUpFolderItem, n, MakeItem(caption, tag, true));
        }
    }
}

void TOpenFileHistories::SaveHistories(const QString& keyName) {
    const QString key = keyName.isEmpty() ? SelfKeyName : keyName;
    // Nothing is written when the merge reports false.
    if (!fList.Merge()) return;
    QSettings s = Store();
    s.setValue(key, QString::fromStdString(fList.StoredText()));
    s.sync();
}

void TOpenFileHistories::AddHistory(const QString& fileName) {
    fList.AddHistory(fileName.toStdString());
}

void TOpenFileHistories::FreeItems() {
    // Items already destroyed elsewhere read as null here, and deleting null does nothing.
    for (QPointer<QAction>& item : ItemList) delete item.data();
    ItemList.clear();
}

void TOpenFileHistories::ClearHistory() {
    FreeItems();
    fList.Clear();
    QSettings s = Store();
    s.remove(SelfKeyName);
    s.sync();
}

void TOpenFileHistories::UpDate() {
    FreeItems();
    SaveHistories(SelfKeyName);
    GetHistories(SelfKeyName);
}

}  // namespace krv
