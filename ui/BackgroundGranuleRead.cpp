/*
 * Finds and reads a folder's first granule on a pool thread, then reports it through one of two
 * signals. start() gives each request a number, and the watcher's handler compares it with the
 * newest on the owner's thread before emitting.
 */
#include "ui/BackgroundGranuleRead.h"

#include "core/BatchError.h"
#include "core/GranuleError.h"
#include "core/disk/DiskFileSystem.h"
#include "core/plan/FirstGranule.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace quarvel {

namespace {

// Failures become text in problem. A read that throws leaves granulePath set, so start() judges
// success by info alone.
BackgroundGranuleRead::Result ReadFirst(const GranuleReader& reader, const std::string& folder) {
    BackgroundGranuleRead::Result result;
    try {
        DiskFileSystem disk;
        const std::optional<std::string> path = FirstGranulePath(folder, disk);
        if (!path) {
            result.problem = "the folder holds no granule";
            return result;
        }
        result.granulePath = *path;
        result.info = reader.read(*path);
    } catch (const BatchError& error) {
        result.problem = error.what();
    } catch (const GranuleError& error) {
        result.problem = error.what();
    } catch (const std::exception& error) {
        result.problem = error.what();
    }
    return result;
}

} // namespace

BackgroundGranuleRead::BackgroundGranuleRead(const GranuleReader& reader, QObject* parent)
    : QObject(parent), reader_(reader) {}

BackgroundGranuleRead::~BackgroundGranuleRead() {
    inFlight_.waitForFinished();
}

void BackgroundGranuleRead::start(const std::string& sourceFolder) {
    const unsigned long long request = ++newest_;
    auto* watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        // After two starts newest_ is 2, so request 1 is dropped here even if it finishes last.
        if (request != newest_) {
            return;
        }
        const Result result = watcher->result();
        if (result.info) {
            emit layersRead(QString::fromStdString(result.granulePath), *result.info);
        } else {
            emit readFailed(QString::fromStdString(result.problem));
        }
    });
    // The worker gets the reader's address and its own copy of the folder text, never this object.
    const GranuleReader* reader = &reader_;
    const QFuture<Result> future =
        QtConcurrent::run([reader, sourceFolder] { return ReadFirst(*reader, sourceFolder); });
    // Set after the connect, so that a quick read's finish is not missed.
    watcher->setFuture(future);
    inFlight_.addFuture(future);
}

} // namespace quarvel
