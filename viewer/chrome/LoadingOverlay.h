#pragma once

#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velk {

// The band under the viewer header while a study loads: title, detail, progress bar and
// "Cancel". Hidden at start; the window shows and hides it and connects cancelButton().
class LoadingOverlay : public QFrame {
    Q_OBJECT
public:
    explicit LoadingOverlay(QWidget* parent = nullptr);

    // Shows a progress report (see MakeLoadingProgressText); does nothing while the overlay is
    // hidden, so that a late report of a finished load changes nothing. Hidden means hidden
    // itself: in a window that is not on screen yet the overlay still takes the report.
    void showProgress(const QString& detail, int done, int total);

    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QProgressBar* progressBar() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace velk
