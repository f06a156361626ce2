#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace velk {

// Runs task on the global thread pool and hands its result to onFinished on owner's thread.
// The watcher is a child of owner and deletes itself once it has delivered; when owner goes
// first, the result is dropped unseen. The task must take copies of what it needs and catch
// its own exceptions: it runs while the window goes on.
template <typename Task, typename Handler>
void RunInBackground(QObject& owner, Task task, Handler onFinished) {
    using Result = std::invoke_result_t<Task>;
    auto* watcher = new QFutureWatcher<Result>(&owner);
    QObject::connect(watcher, &QFutureWatcherBase::finished, &owner,
                     [watcher, handler = std::move(onFinished)]() mutable {
                         watcher->deleteLater();
                         handler(watcher->future().takeResult());
                     });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), std::move(task)));
}

}  // namespace velk
