#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace velk {

class VelkApiClient;

// What the shell around the viewer does for the signed-in run: sign-out, the settings dialog,
// the diagnostics pane, the recovery prompt after a crash, opening a DICOM folder, and the
// regular telemetry flush.
class ShellActions : public QObject {
    Q_OBJECT
public:
    ShellActions(std::shared_ptr<VelkApiClient> client, QWidget& window, QObject* parent = nullptr);

    void signOut();
    void onSettingsRequested();
    void onShowDiagnostics(bool visible);
    // Asks whether to reopen the last study; recover runs on Yes.
    void promptRecoverSession(const std::function<void()>& recover);
    void openDicomFolder();

private:
    void flushTelemetry();

    std::shared_ptr<VelkApiClient> client_;
    QWidget& window_;
    QTimer* telemetryTimer_ = nullptr;
};

}  // namespace velk
