/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal by way of a pipe. The handler writes the
 * signal number as one byte; the socket notifier then wakes the event loop, where onPipeReadable
 * emits terminationRequested as ordinary code, and CloseOnTermination lets that close a window.
 * One instance at a time owns the pipe, published in gWriteFd. A signal caught while no event loop
 * runs waits in the pipe.
 */
#include "workstation/startup/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>

#include <atomic>
#include <cerrno>

#include "core/LogFields.h"
#include "core/Logger.h"

namespace velk {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The handler may only touch this: a lock-free atomic is async-signal-safe to read.
std::atomic<int> gWriteFd{-1};

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    int fds[2];
    // A second instance finds gWriteFd set and stays inactive. O_NONBLOCK keeps the handler from
    // hanging on a full pipe and lets the read loop stop at an empty one.
    if (gWriteFd.load() != -1 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    // Published before the handlers are installed, so that a signal arriving right after sigaction
    // finds the pipe.
    gWriteFd.store(writeFd_);
    notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::onPipeReadable);

    struct sigaction action = {};
    action.sa_handler = &TerminationSignals::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    active_ = true;
    for (int i = 0; i < 3; ++i) {
        if (::sigaction(kSignals[i], &action, &previous_[i]) != 0) active_ = false;
    }
    if (!active_) restoreDispositions();
}

TerminationSignals::~TerminationSignals() {
    // The old handlers return before the descriptor is cleared and closed; in the reverse order a
    // signal could write to a closed or reused descriptor.
    if (active_) restoreDispositions();
    if (writeFd_ != -1) {
        gWriteFd.store(-1);
        ::close(writeFd_);
        ::close(readFd_);
    }
}

void TerminationSignals::restoreDispositions() {
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    active_ = false;
}

void TerminationSignals::onSignal(int signalNumber) {
    // The interrupted code may be about to read errno, so the handler has to leave it unchanged.
    const int savedErrno = errno;
    const int fd = gWriteFd.load();
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A failed write means a full pipe, which already holds a request not read yet.
    if (fd != -1 && ::write(fd, &byte, 1) < 0) errno = savedErrno;
    errno = savedErrno;
}

void TerminationSignals::onPipeReadable() {
    unsigned char bytes[16];
    ssize_t count;
    // Drains the pipe until read returns -1 for empty; a SIGINT and a SIGTERM waiting together
    // give two emissions, 2 and 15.
    while ((count = ::read(readFd_, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) emit terminationRequested(bytes[i]);
    }
}

QMetaObject::Connection CloseOnTermination(TerminationSignals& termination, QWidget& window) {
    // The window is the receiver, so Qt drops the connection with it and the captured reference is
    // not used afterwards.
    return QObject::connect(&termination, &TerminationSignals::terminationRequested, &window,
                            [&window](int signalNumber) {
                                LogFields fields;
                                AddLogField(fields, "signal", signalNumber);
                                Logger::Instance().Info("App", "Closing on a termination signal",
                                                        std::move(fields));
                                window.close();
                            });
}

}  // namespace velk
