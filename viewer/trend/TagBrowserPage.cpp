/*
 * Draws a TBrowserHeader and a list of TBrowserEntry items, and turns clicks into signals. It
 * keeps no folder position of its own: each Show replaces the header text and the whole list. Each
 * list item carries its folder flag in a custom data role, which OnActivated reads back to choose
 * between folderEntered and entrySelected, both sending the item text. The folder button and the
 * cancel button only forward their clicks as signals.
 */
#include "TagBrowserPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace krv {

namespace {
// Offset from Qt::UserRole so that it does not collide with Qt's own item roles.
constexpr int kFolderRole = Qt::UserRole + 1;
}

TTagBrowserPage::TTagBrowserPage(QWidget* parent) : QWidget(parent) {
    // Object names let the widgets be found by findChild and matched by style sheets.
    setObjectName(QStringLiteral("tiTagList"));
    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    fFolder = new QPushButton(this);
    fFolder->setObjectName(QStringLiteral("btnFolder"));
    fLabel = new QLabel(this);
    fLabel->setObjectName(QStringLiteral("lblFolder"));
    // The cancel button is owned through its Qt parent and is reached only through cancelClicked,
    // so no member keeps it.
    auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("btnTagCancel"));
    header->addWidget(fFolder);
    // The stretch factor 1 gives the label the spare width between the two buttons.
    header->addWidget(fLabel, 1, Qt::AlignCenter);
    header->addWidget(cancel);
    column->addLayout(header);
    fList = new QListWidget(this);
    fList->setObjectName(QStringLiteral("lbTagList"));
    column->addWidget(fList, 1);

    connect(fFolder, &QPushButton::clicked, this, &TTagBrowserPage::folderUpClicked);
    connect(cancel, &QPushButton::clicked, this, &TTagBrowserPage::cancelClicked);
    // Both signals are wired so that mouse clicks and keyboard activation each act on an item.
    connect(fList, &QListWidget::itemClicked, this, &TTagBrowserPage::OnActivated);
    connect(fList, &QListWidget::itemActivated, this, &TTagBrowserPage::OnActivated);
}

void TTagBrowserPage::Show(const TBrowserHeader& header,
                           const std::vector<TBrowserEntry>& entries) {
    fFolder->setVisible(header.buttonVisible);
    fFolder->setText(QString::fromStdString(header.buttonText));
    fLabel->setText(QString::fromStdString(header.label));
    // clear() deletes the previous items, so pointers to old items must not be kept across Show.
    fList->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon tagIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const TBrowserEntry& e : entries) {
        auto* item = new QListWidgetItem(e.folder ? folderIcon : tagIcon,
                                         QString::fromStdString(e.text), fList);
        // This flag is the only thing that tells a folder from a tag when the item is activated.
        item->setData(kFolderRole, e.folder);
    }
}

void TTagBrowserPage::OnActivated(QListWidgetItem* item) {
    // A null item is ignored.
    if (!item) return;
    // The text as the catalogue holds it (the list shows the same text).
    if (item->data(kFolderRole).toBool())
        emit folderEntered(item->text());
    else
        emit entrySelected(item->text());
}

}  // namespace krv
