/*
 * Runs a plan's jobs on a worker thread and shows their progress, then their end, in the window.
 * start() launches work(), which hands the plan to RunWrittenJobs; SignalObserver turns its
 * reports into signals, and queued connections bring these to the show... methods on the window's
 * own thread. The worker touches no control: it reads the plan, options, reader and stack writer,
 * which therefore have to be set before start() and left alone afterwards. The way back is the
 * atomic cancel_, which the Cancel button and the destructor set. Showing the end swaps the list
 * of running jobs for the summary and enables Close.
 */
#include "ui/RunWindow.h"

#include "core/plan/Stacks.h"

#include "core/BatchError.h"
#include "core/disk/DiskFileSystem.h"
#include "core/plan/PlanWriter.h"
#include "run/JobRecord.h"
#include "run/ProcessLauncher.h"
#include "run/RunText.h"
#include "ui/QuickLook.h"
#include "workflow/Workflow.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <set>

namespace quarvel {

namespace {

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Hands what the run reports to the window's signals, at most a few times a second besides
// each job's end.
class SignalObserver : public RunObserver {
public:
    SignalObserver(RunWindow& window, const Plan& plan) : window_(window), plan_(plan) {}

    void jobStarted(const Job& job, const RunProgress& progress) override {
        // The set is updated even when send() drops the signal, so the next one sent still names
        // this job. No lock guards the set or lastSent_, so reports have to come one at a time.
        running_.insert(job.id);
        send(progress, false);
    }
    void jobFinished(const Job& job, const JobResult&, const RunProgress& progress) override {
        running_.erase(job.id);
        send(progress, true);
    }
    void tick(const RunProgress& progress) override { send(progress, true); }

private:
    void send(const RunProgress& progress, bool force) {
        // With lastSent_ starting at -1, a job started at 0.0 s is sent (1.0 is not below 0.1),
        // one at 0.05 s is dropped, and one at 0.12 s goes out. Ends and ticks are forced through.
        if (!force && progress.elapsed - lastSent_ < 0.1) {
            return;
        }
        lastSent_ = progress.elapsed;
        QStringList names;
        for (const std::size_t id : running_) {
            names.push_back(Text(JobName(plan_, plan_.job(id))));
        }
        // Skipped jobs count as done: 3 succeeded and 2 skipped give 5. A remaining time of -1
        // stands for no estimate, and showProgress then leaves that part out.
        emit window_.progressed(static_cast<int>(progress.succeeded + progress.skipped),
                                static_cast<int>(progress.failed),
                                static_cast<int>(progress.running),
                                static_cast<int>(progress.total), progress.elapsed,
                                progress.remaining.value_or(-1), names);
    }

    RunWindow& window_;
    const Plan& plan_;
    std::set<std::size_t> running_;
    double lastSent_ = -1;
};

// The outputs the jobs of `plan` left on disk, the first `shown` of them as full paths.
QStringList ListOutputs(const Plan& plan, const OutputFinder& finder, const std::string& separator,
                        std::size_t shown, int& total) {
    // Counting goes on past `shown`, so the caller can tell how many outputs the list leaves out.
    QStringList outputs;
    total = 0;
    Job job;
    for (std::size_t id = 0; id < plan.jobs.size(); ++id) {
        plan.fillJob(id, job);
        for (const std::string& pattern : job.expectedOutputs) {
            // The try is inside the pattern loop, so a failing search costs only its own pattern
            // and the later patterns and jobs are still listed.
            try {
                for (const std::string& name : finder.find(job.workingFolder, pattern)) {
                    ++total;
                    if (static_cast<std::size_t>(outputs.size()) < shown) {
                        outputs.push_back(Text(job.workingFolder + separator + name));
                    }
                }
            } catch (const BatchError&) {
                // A folder that cannot be read lists nothing; the summary names its jobs.
            }
        }
    }
    return outputs;
}

QLabel* MakeRunLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QPushButton* MakeRunButton(QWidget* parent, const char* name, const char* text) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

RunWindow::RunWindow(Plan plan, RunOptions options, std::unique_ptr<FolderLock> lock,
                     LinkOpener& links, QStringList notes, QWidget* parent)
    : QWidget(parent, Qt::Window), plan_(std::move(plan)), options_(std::move(options)),
      lock_(std::move(lock)), links_(links), notes_(std::move(notes)) {
    // The controls have to be made before they are laid out and connected, since both later steps
    // use their pointers.
    setObjectName(QStringLiteral("RunWindow"));
    setWindowTitle(QStringLiteral("Run"));
    makeControls();
    layOutControls();
    // The count comes from plan_, because the parameter `plan` has been moved from by now.
    lblRunCounts->setText(
        QStringLiteral("0 done, 0 failed, 0 running of %1").arg(plan_.jobs.size()));
    connectControls();
}

// Each control has the window as its parent, which deletes it, so the plain pointers need no
// cleanup. What makes sense only after the run starts hidden or disabled, and showEnd or the
// output slots bring it out.
void RunWindow::makeControls() {
    lblRunCounts = MakeRunLabel(this, "lblRunCounts");
    lblRunTimes = MakeRunLabel(this, "lblRunTimes");
    lstRunningJobs = new QListWidget(this);
    lstRunningJobs->setObjectName(QStringLiteral("lstRunningJobs"));
    txtRunSummary = new QPlainTextEdit(this);
    txtRunSummary->setObjectName(QStringLiteral("txtRunSummary"));
    txtRunSummary->setReadOnly(true);
    txtRunSummary->hide();
    cmdCancel = MakeRunButton(this, "cmdCancel", "Cancel");
    cmdOpenLog = MakeRunButton(this, "cmdOpenLog", "Open log");
    cmdOpenLog->setEnabled(false);
    cmdOpenOutputs = MakeRunButton(this, "cmdOpenOutputs", "Open output folder");
    cmdOpenOutputs->setEnabled(false);
    lstOutputs = new QListWidget(this);
    lstOutputs->setObjectName(QStringLiteral("lstOutputs"));
    lstOutputs->hide();
    lblRunNote = MakeRunLabel(this, "lblRunNote");
    lblRunNote->setWordWrap(true);
    lblRunNote->hide();
    lblQuickLook = MakeRunLabel(this, "lblQuickLook");
    lblQuickLook->setAlignment(Qt::AlignCenter);
    lblQuickLook->hide();
    cmdCloseRun = MakeRunButton(this, "cmdCloseRun", "Close");
    cmdCloseRun->setEnabled(false);
}

void RunWindow::layOutControls() {
    // Made without a parent: addLayout below hands this row to the window's layout, which then
    // owns it.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOpenOutputs);
    buttons->addWidget(cmdOpenLog);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdCloseRun);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblRunCounts);
    layout->addWidget(lblRunTimes);
    // The running list and the summary have the same stretch and are not shown together. A hidden
    // widget takes no room, so the summary fills the list's place at the end.
    layout->addWidget(lstRunningJobs, 1);
    layout->addWidget(txtRunSummary, 1);
    auto* outputsRow = new QHBoxLayout;
    outputsRow->addWidget(lstOutputs, 1);
    outputsRow->addWidget(lblQuickLook);
    layout->addLayout(outputsRow, 1);
    layout->addWidget(lblRunNote);
    layout->addLayout(buttons);
    resize(560, 360);
}

void RunWindow::connectControls() {
    // These four signals are emitted on the worker thread. Queuing them runs the slots on the
    // window's thread, where widgets may be touched, and in the order sent, so the outputs and the
    // quick look are in place before showEnd runs.
    connect(this, &RunWindow::progressed, this, &RunWindow::showProgress, Qt::QueuedConnection);
    connect(this, &RunWindow::ended, this, &RunWindow::showEnd, Qt::QueuedConnection);
    connect(this, &RunWindow::outputsListed, this, &RunWindow::showOutputs, Qt::QueuedConnection);
    connect(this, &RunWindow::quickLookRead, this, &RunWindow::showQuickLook, Qt::QueuedConnection);
    connect(cmdCancel, &QPushButton::clicked, this, &RunWindow::cancel);
    connect(cmdCloseRun, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdOpenLog, &QPushButton::clicked, this,
            [this] { openPath(Text(plan_.logPath), QStringLiteral("log")); });
    connect(cmdOpenOutputs, &QPushButton::clicked, this,
            [this] { openPath(Text(plan_.sourceFolder), QStringLiteral("output folder")); });
    connect(lstOutputs, &QListWidget::itemActivated, this, [this](const QListWidgetItem* item) {
        openPath(item->text(), QStringLiteral("output"));
    });
}

RunWindow::~RunWindow() {
    // The flag goes first, or join() would wait for the whole run. The join is needed because
    // work() uses the members about to be destroyed, and because destroying a joinable std::thread
    // terminates the program.
    cancel_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

void RunWindow::start() {
    // A thread stays joinable after its function returns, until it is joined. A second call
    // therefore does nothing, even once the run has ended.
    if (!worker_.joinable()) {
        worker_ = std::thread([this] { work(); });
    }
}

// Called from work(), so the stack writer runs on the worker thread. The result is empty when the
// plan has no stack program, no writer was set or the run did not fully succeed.
std::string RunWindow::stacksWritten(bool everyJobSucceeded) const {
    if (plan_.stackProgram.empty() || !stackWriter_ || !everyJobSucceeded) {
        return {};
    }
    std::string text;
    for (const Stack& stack : StacksOf(plan_)) {
        // Caught for each stack: one that fails gets a line with its reason, and the others are
        // still tried.
        try {
            stackWriter_(stack);
            text += "Stack " + stack.path + ": " + std::to_string(stack.bands.size()) +
                    (stack.bands.size() == 1 ? " date\n" : " dates\n");
        } catch (const std::runtime_error& e) {
            text += std::string("Stack not written: ") + e.what() + "\n";
        }
    }
    return text;
}

void RunWindow::work() {
    DiskFileSystem disk;
    SignalObserver observer(*this, plan_);
    try {
        // The callback gets the finder for the outputs and sends the list, at most 1000 paths but
        // the full count, and then the quick look.
        const RunEnd end = RunWrittenJobs(
            plan_, disk, options_, observer, cancel_, lock_, [this](const OutputFinder& outputs) {
                int total = 0;
                const QStringList listed =
                    ListOutputs(plan_, outputs, options_.separator, 1000, total);
                emit outputsListed(listed, total);
                // Only the first listed output is read for the quick look. A null image sends
                // nothing, so the label stays hidden.
                if (rasterReader_ != nullptr && !listed.isEmpty()) {
                    const QImage image = QuickLookImage(
                        rasterReader_->readFirstBand(listed.front().toStdString(), 240));
                    if (!image.isNull()) {
                        emit quickLookRead(image, listed.front());
                    }
                }
            });
        // A cancelled run can have no failures, so both are tested before stacks are written. They
        // are written while this text is built, so the window shows the end only after the last
        // stack.
        emit ended(Text(SummaryText(plan_, end.report, disk, options_.separator) + end.scriptNote +
                        stacksWritten(!end.report.cancelled && end.report.progress.failed == 0)),
                   static_cast<int>(end.report.progress.failed), end.report.cancelled,
                   end.report.progress.elapsed);
    } catch (const BatchError& e) {
        emit ended(QStringLiteral("The run could not start: ") + Text(e.what()), 0, false, 0);
    }
}

void RunWindow::showProgress(int done, int failed, int running, int total, double elapsed,
                             double remaining, const QStringList& runningJobs) {
    // Progress arriving after the end would overwrite the closing head and total time. A plain
    // bool is enough here, as this slot and showEnd run on the same thread.
    if (finished_) {
        return;
    }
    lblRunCounts->setText(QStringLiteral("%1 done, %2 failed, %3 running of %4")
                              .arg(done)
                              .arg(failed)
                              .arg(running)
                              .arg(total));
    QString times = Text(DurationText(elapsed)) + QStringLiteral(" elapsed");
    if (remaining >= 0) {
        times +=
            QStringLiteral(", about ") + Text(DurationText(remaining)) + QStringLiteral(" left");
    }
    lblRunTimes->setText(times);
    lstRunningJobs->clear();
    lstRunningJobs->addItems(runningJobs);
}

void RunWindow::showEnd(const QString& summary, int failed, bool cancelled, double elapsed) {
    finished_ = true;
    failed_ = failed;
    // Stopping takes precedence: a cancelled run with 2 failures reads "Stopped."
    const QString head = cancelled ? QStringLiteral("Stopped.")
                         : failed  ? QStringLiteral("Done, with failures.")
                                   : QStringLiteral("Done!");
    lblRunCounts->setText(head);
    lblRunTimes->setText(Text(DurationText(elapsed)) + QStringLiteral(" in all"));
    lstRunningJobs->hide();
    txtRunSummary->setPlainText((notes_.isEmpty() ? QString()
                                                  : QStringLiteral("Warnings:\n") +
                                                        notes_.join(QLatin1Char('\n')) +
                                                        QStringLiteral("\n\n")) +
                                summary);
    txtRunSummary->show();
    cmdCancel->setEnabled(false);
    cmdOpenLog->setEnabled(true);
    cmdOpenOutputs->setEnabled(true);
    cmdCloseRun->setEnabled(true);
    // Comes last, so that a directly connected slot finds finished(), failedJobs() and the
    // controls in their final state.
    emit runFinished();
}

void RunWindow::showOutputs(const QStringList& outputs, int total) {
    lstOutputs->clear();
    lstOutputs->addItems(outputs);
    // With 1200 outputs on disk and 1000 listed, the last row reads "... and 200 more".
    if (total > outputs.size()) {
        lstOutputs->addItem(QStringLiteral("... and %1 more").arg(total - outputs.size()));
    }
    lstOutputs->setVisible(total > 0);
}

// The worker sends a QImage and the pixmap is made here, since QPixmap belongs to the GUI thread.
void RunWindow::showQuickLook(const QImage& image, const QString& path) {
    // Over a checkerboard, so that nodata shows as what it is.
    QImage shown(image.size(), QImage::Format_ARGB32);
    QPainter painter(&shown);
    for (int y = 0; y < shown.height(); y += 8) {
        for (int x = 0; x < shown.width(); x += 8) {
            // The square at (0,0) gives 0 and is grey, (8,0) gives 1 and is white, (8,8) gives 2
            // and is grey again. Squares over the right and bottom edges are clipped, so every
            // pixel of the new image is filled.
            painter.fillRect(x, y, 8, 8,
                             ((x + y) / 8) % 2 == 0 ? QColor(0xcc, 0xcc, 0xcc)
                                                    : QColor(0xff, 0xff, 0xff));
        }
    }
    painter.drawImage(0, 0, image);
    painter.end();
    lblQuickLook->setPixmap(QPixmap::fromImage(shown));
    lblQuickLook->setToolTip(QDir::toNativeSeparators(path));
    lblQuickLook->show();
}

void RunWindow::openPath(const QString& path, const QString& what) {
    QString problem;
    // Existence is checked first, to tell a missing file from a missing program. On success
    // `problem` stays empty, which clears and hides an earlier note.
    if (!QFileInfo::exists(path)) {
        problem = QStringLiteral("There is no %1 at %2.").arg(what, QDir::toNativeSeparators(path));
    } else if (!links_.open(QUrl::fromLocalFile(path))) {
        problem = QStringLiteral("No program on this system opens the %1; it is at %2.")
                      .arg(what, QDir::toNativeSeparators(path));
    }
    lblRunNote->setText(problem);
    lblRunNote->setVisible(!problem.isEmpty());
}

void RunWindow::cancel() {
    // This only asks for the stop: the window stays in its running state until `ended` arrives.
    // The text set below lasts until the next progress signal or the end replaces it.
    cancel_ = true;
    cmdCancel->setEnabled(false);
    lblRunTimes->setText(QStringLiteral("Stopping the running jobs..."));
}

} // namespace quarvel
