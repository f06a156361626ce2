/*
 * Runs the study list requests of the browser and brings their answers back to the GUI thread.
 * loadStudiesAsync numbers the request and starts fetchStudiesTask on the thread pool;
 * onStudiesLoaded takes the answer only if no newer request has been made. A good answer replaces
 * the stored rows, redraws both lists and posts an audit entry, while a failure only changes the
 * status line and the log.
 */
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QThreadPool>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

#include "api/VelkApiClient.h"
#include "app/studylist/StudyBrowserWidget.h"
#include "core/Logger.h"

namespace velk {

namespace {

// Re-applies the style sheet after a change of the label's object name.
void Repolish(QLabel* label) {
    label->style()->unpolish(label);
    label->style()->polish(label);
}

// The task's rows, or the exception the task itself threw (the thread pool wraps it).
template <typename T>
T ResultOrTaskException(const QFuture<T>& future) {
    try {
        return future.result();
    } catch (const QUnhandledException& wrapped) {
        // Rethrowing the inner exception lets the caller's std::exception handler show the task's
        // own message instead of the wrapper's.
        if (wrapped.exception()) std::rethrow_exception(wrapped.exception());
        throw;
    }
}

}  // namespace

void StudyBrowserWidget::loadStudiesAsync() {
    // Makes earlier requests outdated. If 4 is still running when 5 starts, the answer to 4 finds
    // loadGeneration at 5 and is dropped.
    const std::uint64_t generation = ++loadGeneration;
    statusLabel->setObjectName(QString());
    Repolish(statusLabel);
    statusLabel->setText(QStringLiteral("Loading authorized studies\u2026"));
    refreshButton->setEnabled(false);

    // What this request searched for is known now; the field may change before the answer.
    const QString searchText = searchField->text().trimmed();
    auto* watcher = new StudiesWatcher(this);
    connect(watcher, &StudiesWatcher::finished, this, [this, watcher, generation, searchText] {
        onStudiesLoaded(watcher, generation, searchText);
    });
    watcher->setFuture(QtConcurrent::run(
        QThreadPool::globalInstance(), &StudyBrowserWidget::fetchStudiesTask, client, searchText));
}

std::vector<ViewerStudySummary> StudyBrowserWidget::fetchStudiesTask(
    std::shared_ptr<VelkApiClient> client, QString searchText) {
    return client->ListStudies(searchText, 200);
}

void StudyBrowserWidget::onStudiesLoaded(StudiesWatcher* watcher, std::uint64_t generation,
                                         const QString& searchText) {
    watcher->deleteLater();
    // Leaves before the button is enabled, since the newest request is still running; errors of
    // outdated requests are dropped here too.
    if (generation != loadGeneration) return;
    refreshButton->setEnabled(true);
    std::vector<ViewerStudySummary> rows;
    // Both handlers return before anything is stored, so after a failure the earlier rows and
    // their answeredSearch stay in use.
    try {
        rows = ResultOrTaskException(watcher->future());
    } catch (const std::exception& e) {
        showLoadError(
            QStringLiteral("Cannot load authorized studies: %1").arg(QString::fromUtf8(e.what())));
        return;
    } catch (...) {
        Logger::Instance().Error("StudyBrowser",
                                 "Velk study load failed with non-standard exception");
        showLoadError(QStringLiteral("Cannot load authorized studies."));
        return;
    }
    // The rows and the search they answer must change together before the lists are redrawn,
    // because populateOrganizationList decides by answeredSearch whether to filter.
    studies = std::move(rows);
    answeredSearch = searchText;
    populateOrganizationList();
    populateRecentList();
    updateStatus();
    postRefreshAudit(static_cast<int>(studies.size()), !searchText.isEmpty());
}

void StudyBrowserWidget::postRefreshAudit(int count, bool searchActive) {
    // The post may take up to five seconds; the GUI thread never waits for it.
    const QJsonObject details{
        {"count", count}, {"searchActive", searchActive}, {"source", "desktop"}};
    // The job holds its own shared pointer and not the widget, so it can finish after the browser
    // is gone.
    QThreadPool::globalInstance()->start([client = client, details] {
        client->PostViewerAudit(QStringLiteral("STUDIES_REFRESH"), QString(), details);
    });
}

void StudyBrowserWidget::showLoadError(const QString& text) {
    // The name selects the style sheet rule, so it is set before Repolish; the next load clears it
    // again.
    statusLabel->setObjectName(QStringLiteral("velkStatusError"));
    Repolish(statusLabel);
    statusLabel->setText(text);
    Logger::Instance().Warn("StudyBrowser", text.toStdString());
}

}  // namespace velk
