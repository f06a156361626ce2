/*
 * Builds the study browser and keeps its two lists, their empty texts and the count line in step
 * with the search field, the type filter and the stored rows. Nothing here waits for the network:
 * the handlers redraw from studies and recentEntries, and loadStudiesAsync fetches new rows in the
 * background. It is called at construction, by the refresh button, by the poll timer and after a
 * pause in typing. Each list is rebuilt as a whole from rows made elsewhere, and updateStatus must
 * follow a rebuild of the visible list because it counts the items.
 */
#include "app/studylist/StudyBrowserWidget.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "api/VelkApiClient.h"
#include "app/studylist/StudyListRows.h"
#include "app/studylist/StudyListText.h"
#include "app/studylist/StudyListView.h"

namespace velk {

namespace {

// The classes in the order the type filter offers them: the clinical ones, then Other.
constexpr ModalityClass kFilterClasses[] = {
    ModalityClass::CT,         ModalityClass::CBCT,        ModalityClass::MRI,
    ModalityClass::XRay,       ModalityClass::Panoramic,   ModalityClass::Cephalometric,
    ModalityClass::Ultrasound, ModalityClass::Mammography, ModalityClass::NuclearMedicine,
    ModalityClass::Other};

// Replaces the whole list, so a selection does not survive a refill. Constructing an item with the
// list as parent appends it and makes the list its owner; clear() deletes the old items. The data
// roles hold what a double click later hands on, so no lookup in the stored rows is needed then.
void FillList(QListWidget* list, const std::vector<StudyListRow>& rows) {
    list->clear();
    for (const StudyListRow& row : rows) {
        auto* item = new QListWidgetItem(row.text, list);
        item->setSizeHint(QSize(0, 64));
        item->setData(StudyBrowserWidget::OrthancId, row.orthancId);
        item->setData(StudyBrowserWidget::StudyInstanceUid, row.studyInstanceUID);
        item->setData(StudyBrowserWidget::PatientName, row.patientName);
        item->setData(StudyBrowserWidget::Modality, row.modality);
        item->setData(StudyBrowserWidget::StudyDate, row.studyDate);
        item->setToolTip(row.toolTip);
    }
}

}  // namespace

StudyBrowserWidget::StudyBrowserWidget(std::shared_ptr<VelkApiClient> client, QWidget* parent)
    : QWidget(parent), client(std::move(client)) {
    // The widgets must exist before the first load at the end of the constructor, which writes to
    // the status label, disables the refresh button and reads the search field.
    buildUi();

    searchDebounceTimer = new QTimer(this);
    // Each start() begins the wait again, so a burst of typing leads to one request. Keys at 0,
    // 200 and 400 ms give a single load at about 750 ms.
    searchDebounceTimer->setSingleShot(true);
    searchDebounceTimer->setInterval(350);
    connect(searchDebounceTimer, &QTimer::timeout, this, &StudyBrowserWidget::loadStudiesAsync);

    pollTimer = new QTimer(this);
    pollTimer->setInterval(60000);
    connect(pollTimer, &QTimer::timeout, this, &StudyBrowserWidget::onPollTimer);
    pollTimer->start();

    loadStudiesAsync();
}

StudyBrowserWidget::~StudyBrowserWidget() = default;

void StudyBrowserWidget::buildUi() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    headerFrame = new QFrame(this);
    headerFrame->setStyleSheet(QStringLiteral("QFrame { background:transparent;border:0; }"));
    auto* header = new QHBoxLayout(headerFrame);
    header->setContentsMargins(2, 0, 2, 0);
    header->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titleLabel = new QLabel(QStringLiteral("Studies"), headerFrame);
    titleLabel->setObjectName(QStringLiteral("velkBrandTitle"));
    // Read once while the widget is built; a blank name gives the general line, and nothing
    // updates the label later.
    const QString organizationName = client->CurrentUser().organizationName;
    subtitleLabel = new QLabel(organizationName.trimmed().isEmpty()
                                   ? QStringLiteral("Secure Velk Cloud workspace")
                                   : organizationName,
                               headerFrame);
    subtitleLabel->setObjectName(QStringLiteral("velkBrandSubtitle"));
    subtitleLabel->setWordWrap(true);
    titles->addWidget(titleLabel);
    titles->addWidget(subtitleLabel);
    header->addLayout(titles, 1);
    refreshButton = new QPushButton(headerFrame);
    refreshButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refreshButton->setFixedSize(36, 36);
    refreshButton->setToolTip(QStringLiteral("Refresh studies"));
    refreshButton->setAccessibleName(QStringLiteral("Refresh studies"));
    header->addWidget(refreshButton);
    layout->addWidget(headerFrame);

    searchField = new QLineEdit(this);
    searchField->setPlaceholderText(QStringLiteral("Search patient, modality or date\u2026"));
    searchField->setClearButtonEnabled(true);
    layout->addWidget(searchField);

    typeFilter = new QComboBox(this);
    typeFilter->setAccessibleName(QStringLiteral("Filter studies by type"));
    typeFilter->setToolTip(QStringLiteral("Show only studies of the selected imaging type"));
    // Each entry carries its class number as item data, and the filter reads that instead of the
    // index, so the entries can be reordered freely. A negative number means no filter.
    typeFilter->addItem(QStringLiteral("All study types"), kAllStudyTypes);
    for (const ModalityClass modalityClass : kFilterClasses) {
        const int value = static_cast<int>(modalityClass);
        typeFilter->addItem(ModalityClassName(value), value);
    }
    typeFilter->setCurrentIndex(0);
    layout->addWidget(typeFilter);

    tabs = new QTabWidget(this);
    organizationList = new StudyListView(tabs);
    recentList = new StudyListView(tabs);
    tabs->addTab(organizationList, QStringLiteral("Organization"));
    tabs->addTab(recentList, QStringLiteral("Recent"));
    layout->addWidget(tabs, 1);

    statusLabel = new QLabel(this);
    statusLabel->setWordWrap(true);
    layout->addWidget(statusLabel);

    // The signals are connected after everything is filled. Adding the first entry to the combo
    // box already changes its index, and onStudyTypeChanged would then use lists that do not exist
    // yet.
    connect(refreshButton, &QPushButton::clicked, this, &StudyBrowserWidget::onRefreshClicked);
    connect(searchField, &QLineEdit::textChanged, this, &StudyBrowserWidget::onSearchTextChanged);
    connect(typeFilter, &QComboBox::currentIndexChanged, this,
            &StudyBrowserWidget::onStudyTypeChanged);
    // The count line counts the tab the reader looks at.
    connect(tabs, &QTabWidget::currentChanged, this, &StudyBrowserWidget::updateStatus);
    for (QListWidget* list : {organizationList, recentList}) {
        connect(list, &QListWidget::itemDoubleClicked, this,
                &StudyBrowserWidget::onItemDoubleClicked);
    }
}

void StudyBrowserWidget::setRecentStudies(const QList<QJsonObject>& entries) {
    recentEntries = entries;
    populateRecentList();
    // The count line belongs to the visible tab; if the other tab is shown, currentChanged brings
    // it up to date later.
    if (tabs->currentWidget() == recentList) updateStatus();
}

void StudyBrowserWidget::onRefreshClicked() {
    loadStudiesAsync();
}

void StudyBrowserWidget::onSearchTextChanged(const QString&) {
    // The stored rows are narrowed at once so that typing has an immediate effect; the server is
    // asked only when the debounce timer runs out.
    populateOrganizationList();
    updateStatus();
    searchDebounceTimer->start();
}

// The type is filtered on this side only, so a change redraws both lists from the stored rows and
// sends no request.
void StudyBrowserWidget::onStudyTypeChanged(int) {
    populateOrganizationList();
    populateRecentList();
    updateStatus();
}

void StudyBrowserWidget::onItemDoubleClicked(QListWidgetItem* item) {
    // The item's data was set by FillList; the arguments must keep the order of the signal, since
    // all five are strings and a swap would still compile.
    if (!item) return;
    emit studyDoubleClicked(item->data(OrthancId).toString(),
                            item->data(StudyInstanceUid).toString(),
                            item->data(PatientName).toString(), item->data(Modality).toString(),
                            item->data(StudyDate).toString());
}

void StudyBrowserWidget::onPollTimer() {
    // A load still running keeps the button disabled, so slow answers never pile up; so does
    // a browser the main window has disabled while it opens a study.
    if (refreshButton->isEnabled()) loadStudiesAsync();
}

int StudyBrowserWidget::currentStudyType() const {
    return typeFilter->currentData().toInt();
}

// Shows the stored rows as they fit the current search. If they were fetched for "smith" and the
// field now reads "smith j", they are narrowed here and an empty list shows no message; once the
// answer for "smith j" is stored, its rows appear without a further text filter.
void StudyBrowserWidget::populateOrganizationList() {
    const QString search = searchField->text();
    FillList(organizationList, OrganizationStudyRows(studies, search, answeredSearch.value_or(""),
                                                     currentStudyType()));
    // Until the server has answered this search, an empty list only means the stored rows
    // lack what it may still find.
    const bool answered = answeredSearch && SearchAnswered(search, *answeredSearch);
    organizationList->setEmptyText(answered ? EmptyOrganizationListText(search, currentStudyType())
                                            : QString());
}

// Depends on studies as well as on recentEntries, because loaded studies supply details the
// entries lack. It therefore has to run again after each successful load.
void StudyBrowserWidget::populateRecentList() {
    FillList(recentList, RecentStudyRows(recentEntries, studies, currentStudyType()));
    recentList->setEmptyText(EmptyRecentListText(!recentEntries.isEmpty(), currentStudyType()));
}

// Compares the rows left after filtering with all stored ones: 200 stored studies of which 12 pass
// the filters read "Showing 12 of 200 studies".
void StudyBrowserWidget::updateStatus() {
    const bool recentShown = tabs->currentWidget() == recentList;
    const QListWidget* shown = recentShown ? recentList : organizationList;
    const qsizetype total = recentShown ? recentEntries.size() : qsizetype(studies.size());
    statusLabel->setText(QStringLiteral("Secure Velk Cloud | Showing %1 of %2 studies")
                             .arg(shown->count())
                             .arg(total));
}

}  // namespace velk
