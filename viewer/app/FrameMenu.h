#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "DocumentCommand.h"
#include "MenuModel.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QFrame;
class QToolButton;

namespace krv {

class TFolderLister;
class TMemStream;
struct TServerListing;

// The side menu in the drawer: the project's menu one folder level at a time, server
// folders listed live, and the orientation and logout buttons.
class TFrameMenu : public QWidget {
    Q_OBJECT
public:
    explicit TFrameMenu(QWidget* parent = nullptr);
    ~TFrameMenu() override;

    // Takes the menu, publishes gJumpNotify and shows the root.
    void Load(const TMenuModel& model);
    void SetTree();
    void Clear();
    // The dispatcher's report of the document kind it handled; only recorded on a desktop,
    // where the window's orientation is not the program's to choose.
    void DoDir(const std::string& kind);
    void DoDirection();

    TKRVMenuNotify fNotify;
    std::string fIniPath;
    int32_t fDirection = 2;
    // Lists the server folders off the window's thread (its limits, its listing function).
    TFolderLister& Lister() { return *fLister; }
    // A server folder is being listed: its rows are not there yet.
    bool Listing() const;

    const std::string& Path() const { return fPath; }
    const std::string& ServerDir() const { return fServerDir; }
    const std::string& LastExt() const { return fLastExt; }
    const std::vector<TMenuRow>& Rows() const { return fRows; }
    // A click on row i, as the list sends it.
    void ClickRow(int i);
    void sbBackClick();
    void sbEndClick();
    void spDirClick();

signals:
    void logoutClicked();

private:
    void AddMenuItem(const TMenuRow& row, const TMemStream* thumbnail);
    // The rows of a listed server folder, or why it could not be listed.
    void ShowListing(TServerListing listing);
    void ksTableView1ItemClick(QListWidgetItem* item);

    QFrame* Panel1 = nullptr;
    QToolButton* sbBack = nullptr;
    QLabel* Label1 = nullptr;
    QToolButton* sbEnd = nullptr;
    QListWidget* ksTableView1 = nullptr;
    QLabel* lbListError = nullptr;  // why a server folder could not be listed
    TFolderLister* fLister = nullptr;
    QFrame* Panel2 = nullptr;
    QToolButton* spDir = nullptr;
    QToolButton* SpeedButton1 = nullptr;

    TMenuModel fModel;
    std::vector<TMenuRow> fRows;  // parallel to the list's rows
    std::string fServerDir;
    std::string fPath;
    std::string fLastExt;
};

}  // namespace krv
