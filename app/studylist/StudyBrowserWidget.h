#pragma once

#include <QFutureWatcher>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "api/ViewerStudySummary.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTimer;

namespace velk {

class StudyListView;
class VelkApiClient;

// The study list beside the viewports: the organization's studies (searchable, reloaded every
// minute and after a search pause) and the recently opened ones, both filtered by imaging type.
// Only the network work leaves the GUI thread.
class StudyBrowserWidget : public QWidget {
    Q_OBJECT

public:
    // The five texts every list item carries, handed on by a double click in this order.
    enum StudyItemRole {
        OrthancId = Qt::UserRole,
        StudyInstanceUid = Qt::UserRole + 1,
        PatientName = Qt::UserRole + 2,
        Modality = Qt::UserRole + 3,
        StudyDate = Qt::UserRole + 4,
    };

    StudyBrowserWidget(std::shared_ptr<VelkApiClient> client, QWidget* parent = nullptr);
    ~StudyBrowserWidget() override;

    // Asks the server for the list again; an answer to an earlier request is then dropped.
    void loadStudiesAsync();
    // Entries with "patientName", "studyDate", "modality", "studyUID" and "orthancId".
    void setRecentStudies(const QList<QJsonObject>& entries);

signals:
    void studyDoubleClicked(QString orthancId, QString studyInstanceUID, QString patientName,
                            QString modality, QString studyDate);

private slots:
    void onRefreshClicked();
    void onSearchTextChanged(const QString& text);
    void onStudyTypeChanged(int index);
    void onItemDoubleClicked(QListWidgetItem* item);
    void onPollTimer();

private:
    using StudiesWatcher = QFutureWatcher<std::vector<ViewerStudySummary>>;

    void buildUi();
    void populateOrganizationList();
    void populateRecentList();
    void showLoadError(const QString& text);
    void updateStatus();
    int currentStudyType() const;

    static std::vector<ViewerStudySummary> fetchStudiesTask(std::shared_ptr<VelkApiClient> client,
                                                            QString searchText);
    void onStudiesLoaded(StudiesWatcher* watcher, std::uint64_t generation,
                         const QString& searchText);
    void postRefreshAudit(int count, bool searchActive);

    std::shared_ptr<VelkApiClient> client;
    QTabWidget* tabs = nullptr;
    QFrame* headerFrame = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* subtitleLabel = nullptr;
    QLineEdit* searchField = nullptr;
    QComboBox* typeFilter = nullptr;
    StudyListView* organizationList = nullptr;
    StudyListView* recentList = nullptr;
    // Disabled while the newest load runs: also the flag the poll timer asks.
    QPushButton* refreshButton = nullptr;
    QLabel* statusLabel = nullptr;
    QTimer* pollTimer = nullptr;
    QTimer* searchDebounceTimer = nullptr;
    std::vector<ViewerStudySummary> studies;
    // The search text the stored rows were asked with; none before the first answer.
    std::optional<QString> answeredSearch;
    QList<QJsonObject> recentEntries;
    std::uint64_t loadGeneration = 0;
};

}  // namespace velk
