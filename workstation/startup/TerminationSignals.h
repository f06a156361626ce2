#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;
class QWidget;

namespace velk {

// Turns SIGTERM, SIGINT and SIGHUP (a log-off, a kill, Ctrl+C) into a Qt signal on the GUI
// thread, so that the session ends through the window's normal close: its audit event, its
// session file and the clean shutdown. The signal handler only writes the signal number into a
// pipe; a socket notifier reads it in the event loop. One instance per process at a time; the
// previous dispositions come back when it is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or the handlers could not be set up; the signals then keep their
    // default effect of ending the process.
    bool isActive() const { return active_; }

signals:
    void terminationRequested(int signalNumber);

private:
    static void onSignal(int signalNumber);
    void onPipeReadable();
    void restoreDispositions();

    bool active_ = false;
    int readFd_ = -1;
    int writeFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previous_[3] = {};
};

// Closes the widget (a dialog rejects, the main window runs its normal close) on every
// termination request; returns the connection so that the next top window can take over.
QMetaObject::Connection CloseOnTermination(TerminationSignals& termination, QWidget& window);

}  // namespace velk
