#pragma once

#include "core/GranuleInfo.h"
#include "core/GranuleReader.h"

#include <QFutureSynchronizer>
#include <QObject>
#include <QString>

#include <optional>
#include <string>

namespace quarvel {

// Reads the first granule of a source folder on a worker thread, so that a slow disk or a
// large file never freezes the window. Only the newest start reports; the result of an
// earlier one still in flight is dropped. Reports arrive on the thread that owns this object.
class BackgroundGranuleRead : public QObject {
    Q_OBJECT

public:
    BackgroundGranuleRead(const GranuleReader& reader, QObject* parent = nullptr);
    // Waits for the reads in flight: they use the reader, which may end with the owner.
    ~BackgroundGranuleRead() override;

    void start(const std::string& sourceFolder);

    // What one read found: the granule read and what it holds, or why nothing was read.
    struct Result {
        std::string granulePath;
        std::optional<GranuleInfo> info;
        std::string problem;
    };

signals:
    void layersRead(const QString& granulePath, const quarvel::GranuleInfo& info);
    void readFailed(const QString& problem);

private:
    const GranuleReader& reader_;
    unsigned long long newest_ = 0;
    QFutureSynchronizer<Result> inFlight_;
};

} // namespace quarvel
