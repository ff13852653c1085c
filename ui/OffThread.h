#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <utility>

namespace quarvel {

// Runs `work` on a worker thread and returns what it returns, or throws what it threw, while
// the caller's event loop goes on: every window repaints and timers fire, and `busy` takes no
// input until the work is done. For the work of a click that may take long, such as reading
// every granule of a large tree, which called directly would freeze the program's windows.
// `work` must not touch widgets.
template <typename Work> auto WaitOffThread(QWidget& busy, Work work) -> decltype(work()) {
    std::optional<decltype(work())> result;
    std::exception_ptr failure;
    const QPointer<QWidget> focused = QApplication::focusWidget();
    busy.setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&result, &failure, &work] {
        try {
            result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // The watcher reports through this thread's events, so the end cannot pass unseen.
    loop.exec();

    QApplication::restoreOverrideCursor();
    busy.setEnabled(true);
    if (focused != nullptr) {
        focused->setFocus();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*result);
}

} // namespace quarvel
