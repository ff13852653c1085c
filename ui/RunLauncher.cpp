/*
 * Writes a run's files from the settings and either reports the result or starts the jobs in a run
 * window. createBatch() and run() share write(), which works on another thread and reports its own
 * failures, so a null result only means stop. run() then hands the plan and the lock to a new run
 * window. Store warnings gathered beforehand are passed to the write and dropped once it succeeds.
 */
#include "ui/RunLauncher.h"

#include "core/BatchError.h"
#include "core/disk/DiskFileSystem.h"
#include "ui/Controls.h"
#include "ui/OffThread.h"
#include "ui/RunWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <exception>

namespace quarvel {

namespace {

const QString GdalinfoProgram = ProgramFileName("gdalinfo");

QString Plural(std::size_t count, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QString SummaryText(const RunSummary& summary) {
    QString granules = Plural(summary.granules, "granule", "granules");
    if (summary.leftOut > 0) {
        granules += QStringLiteral(" (%1 left out by the filters)").arg(summary.leftOut);
    }
    // This form of arg() replaces all the markers in one pass, so a percent sign in the script's
    // path is not taken for another marker.
    QString text = QStringLiteral("%1, %2, %3 written.\nScript: %4")
                       .arg(Plural(summary.folders, "folder", "folders"), granules,
                            Plural(summary.filesWritten, "file", "files"),
                            QString::fromStdString(summary.batchPath));
    // A tree of thousands of empty folders warns once per folder; the box shows the first
    // few and counts the rest, so it stays on the screen.
    constexpr std::size_t shownWarnings = 10;
    // With 25 warnings, 10 are listed and the last line counts 15 more.
    const std::size_t shown = std::min(summary.warnings.size(), shownWarnings);
    for (std::size_t i = 0; i < shown; ++i) {
        text += QStringLiteral("\nWarning: ") + QString::fromStdString(summary.warnings[i]);
    }
    if (summary.warnings.size() > shown) {
        text += QStringLiteral("\n... and %1 more warnings.").arg(summary.warnings.size() - shown);
    }
    return text;
}

} // namespace

RunLauncher::RunLauncher(QWidget& window, const UserDialogs& dialogs, GdalAccess gdal)
    : window_(window), dialogs_(dialogs), gdal_(std::move(gdal)) {}

// Defined here because destroying the run window needs its full type, which this source includes.
RunLauncher::~RunLauncher() = default;

void RunLauncher::addStoreWarnings(const std::vector<std::string>& warnings) {
    storeWarnings_.insert(storeWarnings_.end(), warnings.begin(), warnings.end());
}

// A folder given in the settings is the only place searched, with no fallback to the search path
// if gdalinfo is not in it. Without one, the program finder of the dialogs is asked if there is
// one, else the system's search path.
bool RunLauncher::gdalinfoThere(const RunSettings& settings) const {
    if (!settings.gdalFolder.empty()) {
        return QFileInfo(
                   QDir(QString::fromStdString(settings.gdalFolder)).filePath(GdalinfoProgram))
            .isExecutable();
    }
    return !(dialogs_.programs != nullptr ? dialogs_.programs->find(GdalinfoProgram)
                                          : QStandardPaths::findExecutable(GdalinfoProgram))
                .isEmpty();
}

std::unique_ptr<WrittenRun> RunLauncher::write(const RunSettings& settings, bool forRunning,
                                               const QString& failed) {
    try {
        // Looked up only when there is no reader, and before the work leaves this thread, so the
        // worker just gets the answer.
        const bool gdalinfo = gdal_.reader == nullptr && gdalinfoThere(settings);
        // Off this thread: with a reader every granule of the tree is read, which for a large
        // tree takes long. GDAL's steps need the layers, which the reader gives.
        auto written = WaitOffThread(window_, [&settings, forRunning, gdalinfo, this] {
            const RunReader reader(settings, gdal_, gdalinfo);
            DiskFileSystem disk;
            return std::make_unique<WrittenRun>(
                WriteRun(settings, disk, reader, gdal_, forRunning, storeWarnings_));
        });
        // What the store held that the window could not take, told with the first run.
        storeWarnings_.clear();
        lastProjection_ = written->summary.projection;
        return written;
    } catch (const BatchError& error) {
        // The text of a BatchError is read as UTF-8, that of other exceptions in the system's
        // local encoding.
        dialogs_.messages.reportError(&window_, failed, QString::fromStdString(error.what()));
    } catch (const std::exception& error) {
        dialogs_.messages.reportError(&window_, failed, QString::fromLocal8Bit(error.what()));
    }
    return nullptr;
}

void RunLauncher::createBatch(const RunSettings& settings) {
    const std::unique_ptr<WrittenRun> written = write(
        settings, false, QStringLiteral("Create Batch failed; the files written so far stay."));
    if (written != nullptr) {
        dialogs_.messages.inform(&window_, QStringLiteral("Done!"), SummaryText(written->summary));
    }
}

// Returns true if a run is still going, after bringing its window to the front. run() does not ask
// this itself and replaces the window, so a caller must check here first.
bool RunLauncher::raiseUnfinishedRun() {
    if (runWindow_ == nullptr || runWindow_->finished()) {
        return false;
    }
    runWindow_->show();
    runWindow_->raise();
    return true;
}

void RunLauncher::run(const RunSettings& settings, bool overwrite) {
    const QString failed = QStringLiteral("Run failed; the files written so far stay.");
    // Tested before write(), so a script that cannot run on this system leaves no files behind.
    if (!RunsOnThisSystem(settings)) {
        dialogs_.messages.reportError(
            &window_, failed,
            QStringLiteral("Run starts MRT on this system, whose script is %1: choose it first.")
                .arg(QString::fromStdString(ThisSystemsScriptName(settings.mosaic))));
        return;
    }
    // Held from the first file written until the run window's last job ended.
    const std::unique_ptr<WrittenRun> written = write(settings, true, failed);
    if (written == nullptr) {
        return;
    }
    // The files are written by now, but no window is opened; returning destroys `written` and the
    // lock it holds. The message names only the first missing program and needs `settings.engine`
    // to be set.
    if (!written->missingPrograms.empty()) {
        dialogs_.messages.reportError(
            &window_, failed,
            QStringLiteral("%1 program %2 is not there; no job was run.")
                .arg(QString::fromStdString(EngineProgramsOwner(*settings.engine)),
                     QString::fromStdString(written->missingPrograms.front())));
        return;
    }
    RunnerChoices choices;
    choices.overwrite = overwrite;
    QStringList notes;
    for (const std::string& warning : written->summary.warnings) {
        notes.push_back(QString::fromStdString(warning));
    }
    // Destroys the former window before the new one is built; the assignment alone would create
    // the new one first and have both exist for a moment.
    runWindow_.reset();
    runWindow_ = std::make_unique<RunWindow>(std::move(written->plan), RunOptionsFor(choices),
                                             std::move(written->lock), dialogs_.links, notes);
    // The reader and the stack writer are set before start(), so they are in place when the first
    // job begins.
    runWindow_->setRasterReader(rasterReader_);
    runWindow_->setStackWriter(gdal_.writeStack);
    runWindow_->show();
    runWindow_->start();
}

} // namespace quarvel
