#pragma once

#include <QObject>

class QFileSystemWatcher;
class QTimer;

namespace velk {

// The open study's Word report: the request, the copy opened in the word processor, and each
// save of it uploaded as a new version once the file has settled.
class WordReportController : public QObject {
    Q_OBJECT
public:
    explicit WordReportController(QObject* parent = nullptr);

    void onOpenWordReport();

private:
    void onWordDocumentChanged();
    void saveChangedWordDocument();

    QFileSystemWatcher* wordFileWatcher_ = nullptr;
    QTimer* wordSaveTimer_ = nullptr;
};

}  // namespace velk
