#pragma once

#include <functional>

#include "core/disk/FileSystem.h"
#include "core/plan/Plan.h"
#include "granule/RasterBand.h"
#include "run/JobRunner.h"
#include "ui/UserDialogs.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace quarvel {

struct Stack;

class ProcessLauncher;

// "Run": the progress of a plan's jobs (counts, elapsed and remaining time, the jobs running)
// with Cancel, then the summary and a button that opens the log. The jobs run on a thread of
// the window's own; what they report reaches the window through queued signals, so the
// windows stay responsive however long MRT takes.
class RunWindow : public QWidget {
    Q_OBJECT

public:
    // `notes` (the warnings of writing the plan) head the summary. `lock` holds the source
    // folder since the plan was written, and is given back once the last job ended (and its
    // record and log are written); without one the run takes the folder as it starts.
    RunWindow(Plan plan, RunOptions options, std::unique_ptr<FolderLock> lock, LinkOpener& links,
              QStringList notes = {}, QWidget* parent = nullptr);
    // Stops a run still going and waits for its programs to end.
    ~RunWindow() override;

    // What reads an output for the summary's quick look; none by default. Before start().
    void setRasterReader(const RasterReader* reader) { rasterReader_ = reader; }
    // What writes the plan's stacks of dates after a run whose every job succeeded.
    void setStackWriter(std::function<void(const Stack&)> writer) {
        stackWriter_ = std::move(writer);
    }

    // Starts the run; once.
    void start();
    bool finished() const { return finished_; }
    int failedJobs() const { return failed_; }

signals:
    // From the run's thread.
    void progressed(int done, int failed, int running, int total, double elapsed, double remaining,
                    const QStringList& runningJobs);
    void ended(const QString& summary, int failed, bool cancelled, double elapsed);
    // The outputs on disk once the jobs ended (the first of them when there are very many),
    // and how many there are in all; sent before `ended`.
    void outputsListed(const QStringList& outputs, int total);
    // A quick look at the first output, when there is a reader and an output.
    void quickLookRead(const QImage& image, const QString& path);
    // Once the summary shows.
    void runFinished();

private:
    // The constructor's parts, in the order it calls them; the controls' tab order is that of
    // their making.
    void makeControls();
    void layOutControls();
    void connectControls();
    void showProgress(int done, int failed, int running, int total, double elapsed,
                      double remaining, const QStringList& runningJobs);
    void showEnd(const QString& summary, int failed, bool cancelled, double elapsed);
    void cancel();
    void work();
    // After the jobs, when every one succeeded: the stacks of dates written, a line each, for
    // the summary.
    std::string stacksWritten(bool everyJobSucceeded) const;
    void showOutputs(const QStringList& outputs, int total);
    void showQuickLook(const QImage& image, const QString& path);
    // Opens `path` in the desktop's program for it, or says in the window why not.
    void openPath(const QString& path, const QString& what);

    Plan plan_;
    RunOptions options_;
    std::unique_ptr<FolderLock> lock_;
    LinkOpener& links_;
    QStringList notes_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
    bool finished_ = false;
    int failed_ = 0;

    QLabel* lblRunCounts = nullptr;
    QLabel* lblRunTimes = nullptr;
    QListWidget* lstRunningJobs = nullptr;
    QPlainTextEdit* txtRunSummary = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdOpenLog = nullptr;
    QPushButton* cmdOpenOutputs = nullptr;
    QListWidget* lstOutputs = nullptr;
    QLabel* lblRunNote = nullptr;
    QLabel* lblQuickLook = nullptr;
    const RasterReader* rasterReader_ = nullptr;
    std::function<void(const Stack&)> stackWriter_;
    QPushButton* cmdCloseRun = nullptr;
};

} // namespace quarvel
