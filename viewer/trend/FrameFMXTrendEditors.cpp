// The trend screen's pen list, pen editor, tag browser and whole-chart editor.
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "CatalogueFetcher.h"
#include "EntireEditorPage.h"
#include "FrameFMXTrend.h"
#include "PenEditorPage.h"
#include "PenIcons.h"
#include "TagBrowserPage.h"
#include "TrendCatalogue.h"
#include "TrendChart.h"

namespace krv {

namespace {
// Indices follow the order pages are added: the chart tab in the constructor, then the three
// editor pages below.
enum TTab { tabChart = 0, tabPenEdit = 1, tabTagList = 2, tabEntire = 3 };
}

// Builds the pen column's header and list, adds the three editor pages to the stack, wires their
// signals, and creates the catalogue fetcher. fPenList already exists and is moved into this
// column's layout here.
void TFrameFMXTrend::BuildEditors(QWidget* penColumn) {
    auto* column = new QVBoxLayout(penColumn);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    fAdd = new QPushButton(QStringLiteral("+"), penColumn);
    fAdd->setObjectName(QStringLiteral("btnAdd"));
    fEntireButton = new QPushButton(QStringLiteral("Chart"), penColumn);
    fEntireButton->setObjectName(QStringLiteral("btnEntire"));
    fEdit = new QPushButton(QString::fromUtf8("編集"), penColumn);
    fEdit->setObjectName(QStringLiteral("btnEdit"));
    header->addWidget(fAdd);
    header->addWidget(fEntireButton);
    header->addStretch(1);
    header->addWidget(fEdit);
    column->addLayout(header);
    column->addWidget(fPenList, 1);

    fPenEditor = new TPenEditorPage;
    fTagBrowser = new TTagBrowserPage;
    fEntireEditor = new TEntireEditorPage;
    fTabs->addWidget(fPenEditor);
    fTabs->addWidget(fTagBrowser);
    fTabs->addWidget(fEntireEditor);

    connect(fAdd, &QPushButton::clicked, this, [this] { EditPen(-1); });
    // With no pens the edit button does nothing.
    connect(fEdit, &QPushButton::clicked, this, [this] {
        if (!fDoc.Def().fItems.empty()) EditPen(fPenList->currentRow());
    });
    connect(fPenList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { EditPen(fPenList->row(item)); });
    connect(fEntireButton, &QPushButton::clicked, this, [this] { EditEntire(); });

    connect(fPenEditor, &TPenEditorPage::cancelClicked, this, [this] { CancelAction(); });
    connect(fPenEditor, &TPenEditorPage::doneClicked, this, [this] { CompletePenEditor(); });
    connect(fPenEditor, &TPenEditorPage::deleteClicked, this, [this] { ConfirmDelete(); });
    connect(fPenEditor, &TPenEditorPage::tagListClicked, this, [this] { ShowTagList(true); });

    connect(fTagBrowser, &TTagBrowserPage::cancelClicked, this, [this] { CancelAction(); });
    connect(fTagBrowser, &TTagBrowserPage::folderUpClicked, this, [this] {
        fBrowser.FolderUp();
        ListTags();
    });
    connect(fTagBrowser, &TTagBrowserPage::folderEntered, this, [this](const QString& name) {
        fBrowser.EnterFolder(name.toStdString());
        ListTags();
    });
    connect(fTagBrowser, &TTagBrowserPage::entrySelected, this,
            [this](const QString& text) { SelectTagEntry(text); });

    connect(fEntireEditor, &TEntireEditorPage::cancelClicked, this, [this] { CancelAction(); });
    connect(fEntireEditor, &TEntireEditorPage::doneClicked, this, [this] { CompleteEntire(); });

    // This callback runs on the fetcher's worker thread. The lines go into a shared_ptr so the
    // copyable lambda carries them cheaply, and the queued call with this as context reaches
    // OnCatalogue on the window's thread.
    fCatalogue = std::make_unique<TCatalogueFetcher>([this](std::vector<std::string> lines) {
        auto shared = std::make_shared<std::vector<std::string>>(std::move(lines));
        // Back on the window's thread; dropped when the screen is gone.
        QMetaObject::invokeMethod(
            this, [this, shared] { OnCatalogue(std::move(*shared)); }, Qt::QueuedConnection);
    });
}

void TFrameFMXTrend::UpdateAddButton() {
    // At kMaxPens pens the "+" button is disabled; every add, delete, load or init passes through
    // here.
    fAdd->setEnabled(fDoc.Def().fItems.size() < size_t{kMaxPens});
}

void TFrameFMXTrend::ClearItems() {
    fDoc.Def().fItems.clear();
    UpdateAddButton();
}

void TFrameFMXTrend::DrawPenIcons() {
    fPenIcons = krv::DrawPenIcons(fDoc.Def().fItems);
}

// Cancel reuses DoPrior's mapping, so cancelling the tag browser returns to the pen editor, not to
// the charts.
void TFrameFMXTrend::CancelAction() {
    DoPrior();
}

void TFrameFMXTrend::EditPen(int index) {
    const auto& pens = fDoc.Def().fItems;
    // An index past the end is ignored; any negative index opens the editor for a new pen.
    if (index >= static_cast<int>(pens.size())) return;
    // fiEdit is what CompletePenEditor and the delete later act on.
    fiEdit = index;
    if (index < 0) {
        fPenEditor->SetValues(NewPenValues(pens.size()));
        fPenEditor->SetDeleteVisible(false);
    } else {
        fPenEditor->SetValues(PenValues(pens[static_cast<size_t>(index)]));
        fPenEditor->SetDeleteVisible(true);
    }
    fTabs->setCurrentIndex(tabPenEdit);
}

// The series are rebuilt before the main chart loads its data, and the comparison chart is copied
// without reset so it fetches itself; Touch precedes AutoSave.
void TFrameFMXTrend::AfterPenEdit() {
    BuildSeries();
    ApplyEntire();
    UpdateAddButton();
    fMain->LoadDbData();
    CopyToComp(false);
    fDoc.Touch();
    AutoSave();
}

void TFrameFMXTrend::CompletePenEditor() {
    const int index = CompletePen(fDoc.Def().fItems, fiEdit, fPenEditor->Values());
    // The chart tab is shown whatever CompletePen returned.
    fTabs->setCurrentIndex(tabChart);
    if (index < 0) return;  // the pen is gone, or the list is full
    AfterPenEdit();
}

void TFrameFMXTrend::ConfirmDelete() {
    auto* box =
        new QMessageBox(QMessageBox::Information, QString(), QString::fromUtf8("削除しますか"),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("msgDelete"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() does not block, so the pen index is captured now and compared when the answer comes.
    const int edit = fiEdit;
    connect(box, &QMessageBox::finished, this, [this, box, edit](int) {
        // Only a confirmed delete of the pen still being edited.
        if (box->clickedButton() != box->button(QMessageBox::Ok) || edit != fiEdit) return;
        DeleteEditedPen();
    });
    box->open();
}

void TFrameFMXTrend::DeleteEditedPen() {
    // When DeletePen fails, fiEdit and the tab stay as they are.
    if (!DeletePen(fDoc.Def().fItems, fiEdit)) return;
    fiEdit = -1;
    AfterPenEdit();
    fTabs->setCurrentIndex(tabChart);
}

void TFrameFMXTrend::EditEntire() {
    fEntireEditor->SetValues(fDoc.Def().fEntire);
    fTabs->setCurrentIndex(tabEntire);
}

void TFrameFMXTrend::CompleteEntire() {
    // The page's values replace the whole TTrendEntire, title and all sizes together.
    fDoc.Def().fEntire = fEntireEditor->Values();
    fTabs->setCurrentIndex(tabChart);
    ApplyEntire();
    CopyToComp(false);
    fDoc.Touch();
    AutoSave();
}

// Without reload, the browser only relists its current folder.
void TFrameFMXTrend::ShowTagList(bool reload) {
    if (reload) {
        fTabs->setCurrentIndex(tabTagList);
        // PickSource returns the trend file's lines first, else the project's, else null.
        const auto* source = TTagBrowserModel::PickSource(fDoc.Def().fslTrendList, fslProjectList);
        if (source) {
            fBrowser.SetCatalogue(*source);
        } else {
            // Asked each time while neither list has lines; the answer lists itself.
            fBrowser.SetCatalogue({});
            // While a request is running, Request starts nothing; the running request's answer
            // still fills the list.
            fCatalogue->Request();
        }
    }
    ListTags();
}

void TFrameFMXTrend::OnCatalogue(std::vector<std::string> lines) {
    // The answer is dropped if the user has left the browser or a local list has appeared
    // meanwhile.
    if (fTabs->currentIndex() != tabTagList ||
        TTagBrowserModel::PickSource(fDoc.Def().fslTrendList, fslProjectList)) {
        return;
    }
    fBrowser.SetCatalogue(std::move(lines));
    ListTags();
}

void TFrameFMXTrend::ListTags() {
    fTagBrowser->Show(fBrowser.Header(), fBrowser.Entries());
}

void TFrameFMXTrend::SelectTagEntry(const QString& text) {
    // An unknown entry or a line ApplyCatalogueLine rejects leaves the editor's values unchanged;
    // the pen editor is shown either way.
    if (const std::string* line = fBrowser.FindEntry(text.toStdString())) {
        TPenEditorValues v = fPenEditor->Values();
        if (ApplyCatalogueLine(v, CatalogueFields(*line))) fPenEditor->SetValues(v);
    }
    fTabs->setCurrentIndex(tabPenEdit);
}

}  // namespace krv
