/*
 * Connects a file watcher and a delay timer to the report's handlers: file and directory changes
 * share one handler, and the timeout has its own.
 */
#include "viewer/wordreport/WordReportController.h"

#include <QFileSystemWatcher>
#include <QTimer>

namespace velk {

WordReportController::WordReportController(QObject* parent)
    : QObject(parent),
      wordFileWatcher_(new QFileSystemWatcher(this)),
      wordSaveTimer_(new QTimer(this)) {
    // Each start gives one timeout, and starting again while it runs begins the 1.5 seconds anew.
    wordSaveTimer_->setSingleShot(true);
    wordSaveTimer_->setInterval(1500);
    connect(wordFileWatcher_, &QFileSystemWatcher::fileChanged, this,
            &WordReportController::onWordDocumentChanged);
    connect(wordFileWatcher_, &QFileSystemWatcher::directoryChanged, this,
            &WordReportController::onWordDocumentChanged);
    connect(wordSaveTimer_, &QTimer::timeout, this, &WordReportController::saveChangedWordDocument);
}

void WordReportController::onOpenWordReport() {}

void WordReportController::onWordDocumentChanged() {}

void WordReportController::saveChangedWordDocument() {}

}  // namespace velk
