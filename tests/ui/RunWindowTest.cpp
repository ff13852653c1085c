#include "ui/RunWindow.h"
#include "UiTestSupport.h"

#include "core/BatchError.h"
#include "core/disk/DiskFileSystem.h"
#include "core/plan/Stacks.h"
#include "workflow/Workflow.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <mutex>
#include <stdexcept>

using namespace quarvel;
using namespace quarvel::testing;

namespace {

// Each becomes one job in folder w1; the tests look for their outputs under the bases A, B and C.
const QStringList Granules = {QStringLiteral("a.hdf"), QStringLiteral("b.hdf"),
                              QStringLiteral("c.hdf")};

// Leaves an empty file at the path, emptying one that is there. The folder must exist. A failed
// QVERIFY returns from this helper alone, so the calling test goes on to its next line.
void Touch(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Three layers, named and gridded as the stand-in GDAL programs take a granule of
// STANDIN_BAND_COUNT=3 to hold.
class StandInLayersReader : public GranuleReader {
public:
    // The path is ignored, which lets the empty files made by Touch pass for granules.
    GranuleInfo read(const std::string&) const override {
        const std::string grid = "MOD_Grid_Standin";
        GranuleInfo info{"MOD09Q1", {grid}, {}};
        // The order matters: the band pattern "1 0 1" picks by position, so it takes b01 and b03
        // and leaves b02 out.
        for (const char* name : {"sur_refl_b01", "sur_refl_b02", "sur_refl_b03"}) {
            info.layers.push_back({name, grid, "int16", 240, 240});
        }
        return info;
    }
};

// PATH with `folder` first, for as long as it lives: the window has no GDAL folder of its
// own, so GDAL's programs are found on PATH.
class PathFirst {
public:
    // The old value is saved before PATH is changed. Putting the folder in front makes its
    // programs win over a GDAL installed on the computer.
    explicit PathFirst(const QString& folder) : saved_(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(folder) + ':' + saved_);
    }
    ~PathFirst() { qputenv("PATH", saved_); }
    // A copy would put the old PATH back when it went, while the first object still counts on the
    // changed one.
    PathFirst(const PathFirst&) = delete;
    PathFirst& operator=(const PathFirst&) = delete;

private:
    QByteArray saved_;
};

// An output as a band whose values are their position, a disc in its middle nodata; it keeps
// the path it was asked for.
class PositionRasterReader : public RasterReader {
public:
    RasterBand readFirstBand(const std::string& path, int maxSide) const override {
        asked.push_back(path);
        RasterBand band;
        // Capped at 160 x 120, so a larger maxSide does not change the picture the test expects.
        band.width = std::min(maxSide, 160);
        band.height = std::min(maxSide, 120);
        // Positions x + y start at 0, so -1 cannot be mistaken for a value.
        band.nodata = -1;
        for (int y = 0; y < band.height; ++y) {
            for (int x = 0; x < band.width; ++x) {
                const int dx = x - band.width / 2;
                const int dy = y - band.height / 2;
                // A disc of radius 20 about (80, 60) at full size. The corner (0, 0) lies 100
                // pixels from the centre and keeps its value 0; the opposite corner holds 159 +
                // 119 = 278.
                band.values.push_back(dx * dx + dy * dy < 400 ? -1 : x + y);
            }
        }
        return band;
    }
    // Mutable because readFirstBand is const; one entry per call, so its size tells how many
    // outputs were read.
    mutable std::vector<std::string> asked;
};

// Whenever a window named RunWindow is shown, tries to take the source folder as another run
// would, and notes whether it was refused.
class LockProbe : public QObject {
public:
    explicit LockProbe(QString folder) : folder_(std::move(folder)) {
        // A filter on the application sees the events of the windows in its thread, so the probe
        // needs no pointer to a run window that does not exist yet.
        qApp->installEventFilter(this);
    }
    // Taken off while folder_ is still alive, as eventFilter reads it.
    ~LockProbe() override { qApp->removeEventFilter(this); }
    LockProbe(const LockProbe&) = delete;
    LockProbe& operator=(const LockProbe&) = delete;

    // One entry per showing, so comparing it with a list of one also proves that the window was
    // shown once.
    std::vector<bool> refused;
    bool scriptThere = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter runs before the window itself handles the event, so both notes describe the
        // folder at the moment of showing.
        if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("RunWindow")) {
            scriptThere = QFile::exists(folder_ + QStringLiteral("/!process-modis.sh"));
            refused.push_back(IsRefused(folder_));
        }
        // False passes the event on; true would keep it from the window.
        return false;
    }

private:
    // A BatchError counts as a refusal; an exception of another type is not caught here. What
    // lockFolder returns is not kept, since the question is just whether it throws.
    static bool IsRefused(const QString& folder) {
        try {
            DiskFileSystem().lockFolder(folder.toStdString() + "/");
            return false;
        } catch (const BatchError&) {
            return true;
        }
    }

    QString folder_;
};

// Keeps the stacks it is asked to write, from the run's thread; throws where `failing`.
class StackRecorder {
public:
    // The returned function holds a pointer to this recorder, which therefore has to outlive the
    // last call.
    std::function<void(const Stack&)> writer() {
        return [this](const Stack& stack) {
            const std::lock_guard<std::mutex> hold(mutex_);
            // Recorded before the throw, so a stack whose writing fails is still found in asked().
            asked_.push_back(stack);
            if (failing) {
                throw std::runtime_error("cannot write " + stack.path);
            }
        };
    }
    // Returns a copy made under the lock, which the test can walk through without holding it.
    std::vector<Stack> asked() const {
        const std::lock_guard<std::mutex> hold(mutex_);
        return asked_;
    }
    // Set without the lock but read from the run's thread, so it has to be set before the run
    // starts.
    bool failing = false;

private:
    mutable std::mutex mutex_;
    std::vector<Stack> asked_;
};

} // namespace

// The main window's Run against the stand-in MRT programs, on real folders: one folder "w1" of
// three granules, each granule a job.
class RunWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function, and again for each row of a
    // _data function, so rows do not see one another's files.
    void init();
    void cleanup();
    void runWritesTheFilesThenRunsEveryJob();
    void theWindowsStayResponsiveWhileJobsRun();
    void cancelStopsTheRunningJobsAndRemovesWhatTheyBegan();
    void overwriteDecidesWhetherDoneJobsRunAgain_data();
    void overwriteDecidesWhetherDoneJobsRunAgain();
    void aFailedJobIsNamedWithTheEndOfItsLog();
    void missingProgramIsToldBeforeAnythingRuns_data();
    void missingProgramIsToldBeforeAnythingRuns();
    void gdalEngineRunsWithTheLayersReadFromTheGranules();
    void runNeedsTheScriptThisSystemRuns_data();
    void runNeedsTheScriptThisSystemRuns();
    void runOnAMissingFolderSaysSo();
    void openingWithoutAProgramSaysSo_data();
    void openingWithoutAProgramSaysSo();
    void theSummaryShowsAQuickLookOfAnOutput();
    void theFolderIsHeldFromTheFirstFileWrittenToTheLastJob();
    void theStacksOfDatesAreWrittenOnceEveryJobSucceeded_data();
    void theStacksOfDatesAreWrittenOnceEveryJobSucceeded();

private:
    // The source folder, the stand-in MRT, the band pattern and the POSIX shell script.
    void fillWindow();
    RunWindow* runAndWait(int timeoutMs = 20000);
    QString summary() const;
    QString source() const { return dir_->filePath(QStringLiteral("source")); }

    Harness h;
    std::unique_ptr<QTemporaryDir> dir_;
};

// Folders and programs come first, then the environment, then the window, whose fields are filled
// with paths that by then exist.
void RunWindowTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    const QDir root(dir_->path());
    QVERIFY(root.mkpath(QStringLiteral("source/w1")));
    QVERIFY(root.mkpath(QStringLiteral("mrt/bin")));
    QVERIFY(root.mkpath(QStringLiteral("mrt/data")));
    for (const QString& granule : Granules) {
        Touch(root.filePath(QStringLiteral("source/w1/") + granule));
    }
    Touch(root.filePath(QStringLiteral("mrt/data/datum.txt")));
    Touch(root.filePath(QStringLiteral("mrt/data/spheroid.txt")));
    // Copied rather than used where they were built, so that they sit in a tree laid out like
    // MRT's, with data next to bin.
    for (const char* program : {"resample", "mrtmosaic"}) {
        const QString to = root.filePath(QStringLiteral("mrt/bin/") + QLatin1String(program));
        QVERIFY(QFile::copy(QStringLiteral(STANDIN_BIN_DIR "/") + QLatin1String(program), to));
        // The owner's right to execute is set explicitly, as the run has to start these copies.
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The programs started by a run inherit these. Unsetting the other two undoes what an earlier
    // test set, such as a delay of 30000 ms, which would otherwise hold up the jobs of this one.
    qputenv("STANDIN_BAND_COUNT", "3");
    qunsetenv("STANDIN_DELAY_MS");
    qunsetenv("STANDIN_FAIL_INPUT");

    h.start();
    fillWindow();
}

// Separate from init because the test of stacks replaces the window and has to fill the new one
// the same way.
void RunWindowTest::fillWindow() {
    h.type("txtSourceDir", source());
    h.type("txtMRTDir", dir_->filePath(QStringLiteral("mrt/bin")));
    // Layers 1 and 3 are wanted and layer 2 is not, so three granules give six outputs.
    h.type("txtBands", QStringLiteral("1 0 1"));
    h.choose("cmbScript", QStringLiteral("POSIX shell"));
}

void RunWindowTest::cleanup() {
    // The window goes first, so that it is gone when QTemporaryDir deletes the folder its fields
    // point to.
    h.window.reset();
    dir_.reset();
}

// Returns null both when Run opened no window, as when it was refused, and when the run did not
// finish in time. Callers must check it before using the result.
RunWindow* RunWindowTest::runAndWait(int timeoutMs) {
    h.click("cmdRun");
    RunWindow* run = h.window->runWindowIfCreated();
    if (run == nullptr) {
        return nullptr;
    }
    // qWaitFor handles events between its looks at finished(); a plain sleep here would block the
    // window's own thread.
    return QTest::qWaitFor([run] { return run->finished(); }, timeoutMs) ? run : nullptr;
}

// Needs a run window, so it is called after a run has been started.
QString RunWindowTest::summary() const {
    return Find<QPlainTextEdit>(h.window->runWindowIfCreated(), "txtRunSummary")->toPlainText();
}

void RunWindowTest::runWritesTheFilesThenRunsEveryJob() {
    RunWindow* run = runAndWait();
    QVERIFY(run != nullptr);
    QVERIFY(run->isVisible());
    QVERIFY2(summary().contains(QStringLiteral("3 jobs: 3 succeeded, 0 failed, 0 done before")),
             qPrintable(summary()));
    // The run removed the parameter files the script reads, and the script with them.
    QVERIFY(!QFile::exists(source() + QStringLiteral("/!process-modis.sh")));
    QVERIFY2(summary().contains(QStringLiteral("No script is left for running by hand")),
             qPrintable(summary()));
    // Outputs and parameter files are checked on disk as well, so a right count in the summary is
    // not enough to pass.
    for (const QString& base : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        QVERIFY(QFile::exists(source() + "/w1/" + base + "_res.sur_refl_b01.tif"));
        QVERIFY(QFile::exists(source() + "/w1/" + base + "_res.sur_refl_b03.tif"));
        QVERIFY(!QFile::exists(source() + "/w1/" + base + ".prm"));
    }
    QCOMPARE(Find<QLabel>(run, "lblRunCounts")->text(), QStringLiteral("Done!"));
    QTest::mouseClick(Find<QPushButton>(run, "cmdOpenLog"), Qt::LeftButton);
    // The harness notes the link instead of opening it; this click is the first, hence one entry.
    QCOMPARE(h.links.opened.size(), std::size_t{1});
    QCOMPARE(h.links.opened.back(),
             QUrl::fromLocalFile(QDir::cleanPath(source()) + QStringLiteral("/resample.log")));
    // The note is for a link that could not be opened, so it stays hidden after one that was.
    QVERIFY(!Find<QLabel>(run, "lblRunNote")->isVisible());

    // The outputs, each by its full path, and their folder a click away.
    auto* outputs = Find<QListWidget>(run, "lstOutputs");
    QVERIFY(outputs->isVisible());
    QStringList listed;
    for (int i = 0; i < outputs->count(); ++i) {
        listed << QDir::cleanPath(outputs->item(i)->text());
    }
    // The order of the list is not tested here. The expected names below are built in sorted
    // order, A b01, A b03, B b01 and so on, so sorting one side is enough.
    listed.sort();
    QStringList expected;
    for (const QString& base : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        for (const char* layer : {"b01", "b03"}) {
            expected << source() + "/w1/" + base + "_res.sur_refl_" + layer + ".tif";
        }
    }
    QCOMPARE(listed, expected);
    QTest::mouseClick(Find<QPushButton>(run, "cmdOpenOutputs"), Qt::LeftButton);
    // The folder opened is the source folder, although the outputs lie in w1 below it.
    QCOMPARE(QDir::cleanPath(h.links.opened.back().toLocalFile()), QDir::cleanPath(source()));
}

void RunWindowTest::theSummaryShowsAQuickLookOfAnOutput() {
    PositionRasterReader reader;
    h.window->setRasterReader(&reader);
    RunWindow* run = runAndWait();
    QVERIFY(run != nullptr);
    auto* look = Find<QLabel>(run, "lblQuickLook");
    // Polled, so that the picture may appear a little after the run has finished.
    QTRY_VERIFY(look->isVisible());
    // Of the six outputs just one is read, and the next checks tie it to the first line of the
    // list and to the tooltip.
    QCOMPARE(reader.asked.size(), std::size_t{1});
    const QString first = QString::fromStdString(reader.asked.front());
    QCOMPARE(look->toolTip(), QDir::toNativeSeparators(first));
    QCOMPARE(Find<QListWidget>(run, "lstOutputs")->item(0)->text(), first);
    const QImage shown = look->pixmap().toImage();
    // Shown at the band's own size, so the pixel positions below are the positions in the band.
    QCOMPARE(shown.size(), QSize(160, 120));
    // The disc of nodata shows the checkerboard behind it; the ramp runs from black to white.
    const QRgb middle = shown.pixel(80, 60);
    // Both greys of the checkerboard are accepted, so the test does not depend on which square
    // falls in the middle.
    QVERIFY(qRed(middle) == 0xcc || qRed(middle) == 0xff);
    // 0 and 278 are the lowest and highest values, outside the 2nd and 98th percentiles, so they
    // clamp to pure black and white.
    QCOMPARE(qRed(shown.pixel(0, 0)), 0);
    QCOMPARE(qRed(shown.pixel(159, 119)), 255);

    // Saves a picture of the window when the variable names a folder, and changes nothing
    // otherwise. The folder has to exist, since saving an image does not create it.
    const QByteArray folder = qgetenv("QUARVEL_SCREENSHOTS");
    if (!folder.isEmpty()) {
        run->resize(640, 400);
        // Gives the new size time to be laid out and painted before the window is grabbed.
        QTest::qWait(50);
        QVERIFY(
            run->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/run-window.png")));
    }
}

void RunWindowTest::runNeedsTheScriptThisSystemRuns_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("tip");
    QTest::newRow("POSIX shell") << "POSIX shell" << true << "runs the jobs on this computer";
    // The tips differ because a batch file is merely the wrong choice for this system, while the
    // cluster script is meant to be submitted elsewhere.
    QTest::newRow("Windows batch") << "Windows batch" << false << "choose it to run them here";
    QTest::newRow("SLURM cluster")
        << "SLURM cluster" << false << "Create Batch writes !submit.sh for the cluster";
}

void RunWindowTest::runNeedsTheScriptThisSystemRuns() {
    QFETCH(QString, script);
    QFETCH(bool, enabled);
    QFETCH(QString, tip);

    h.choose("cmbScript", script);
    auto* run = h.find<QPushButton>("cmdRun");
    QCOMPARE(run->isEnabled(), enabled);
    QVERIFY2(run->toolTip().contains(tip), qPrintable(run->toolTip()));
    // A start with the script stored shows the same.
    h.restart();
    // Looked up again instead of through run, which points into the window from before the
    // restart.
    QCOMPARE(h.find<QPushButton>("cmdRun")->isEnabled(), enabled);
}

void RunWindowTest::runOnAMissingFolderSaysSo() {
    const QString missing = source() + QStringLiteral("/nowhere");
    h.type("txtSourceDir", missing);
    h.click("cmdRun");
    // A refused Run leaves no run window, just one message, with the reason in its details.
    QCOMPARE(h.window->runWindowIfCreated(), nullptr);
    QCOMPARE(h.messages.shown.size(), std::size_t{1});
    QCOMPARE(h.messages.shown.front().text, QStringLiteral("Run failed; nothing was written."));
    QVERIFY2(h.messages.shown.front().details.contains(QStringLiteral("does not exist")),
             qPrintable(h.messages.shown.front().details));
}

void RunWindowTest::openingWithoutAProgramSaysSo_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("logRemoved");
    QTest::addColumn<QString>("said");
    QTest::newRow("log") << "cmdOpenLog" << false
                         << "No program on this system opens the log; it is at ";
    QTest::newRow("output folder")
        << "cmdOpenOutputs" << false
        << "No program on this system opens the output folder; it is at ";
    // Links cannot be opened in this row either, so its text shows that a missing log is told
    // ahead of a missing program.
    QTest::newRow("log not there") << "cmdOpenLog" << true << "There is no log at ";
}

void RunWindowTest::openingWithoutAProgramSaysSo() {
    QFETCH(QString, button);
    QFETCH(bool, logRemoved);
    QFETCH(QString, said);

    RunWindow* run = runAndWait();
    QVERIFY(run != nullptr);
    // Set after the run, so it concerns just the click below.
    h.links.opens = false;
    if (logRemoved) {
        QVERIFY(QFile::remove(source() + QStringLiteral("/resample.log")));
    }
    QTest::mouseClick(Find<QPushButton>(run, button.toLatin1().constData()), Qt::LeftButton);
    auto* note = Find<QLabel>(run, "lblRunNote");
    QVERIFY(note->isVisible());
    // Only the start is compared, as the path that follows changes with the temporary folder.
    QVERIFY2(note->text().startsWith(said), qPrintable(note->text()));
}

void RunWindowTest::theWindowsStayResponsiveWhileJobsRun() {
    // Long enough to catch the jobs at work, and set before the click because the programs take
    // the environment they are started with.
    qputenv("STANDIN_DELAY_MS", "600");
    int ticks = 0;
    QTimer timer;
    // The timer fires only while the event loop turns, so its ticks measure whether the windows
    // could still answer.
    connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    timer.start(20);
    h.click("cmdRun");
    RunWindow* run = h.window->runWindowIfCreated();
    QVERIFY(run != nullptr);
    // The click came back before the jobs ended, and the run window shows them running.
    QVERIFY(!run->finished());
    auto* running = Find<QListWidget>(run, "lstRunningJobs");
    QTRY_VERIFY_WITH_TIMEOUT(running->count() > 0, 5000);
    // A running job is labelled with its folder first.
    QVERIFY(running->item(0)->text().startsWith(QStringLiteral("w1 ")));
    QVERIFY(Find<QLabel>(run, "lblRunCounts")->text().contains(QStringLiteral("running of 3")));
    QTRY_VERIFY_WITH_TIMEOUT(run->finished(), 20000);
    // At 20 ms, a single delay of 600 ms has room for 30 ticks. Asking for 5 leaves slack for a
    // slow computer and would still fail if the jobs blocked the loop.
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
}

void RunWindowTest::cancelStopsTheRunningJobsAndRemovesWhatTheyBegan() {
    // Far longer than the waits below, so no job can end by itself while the test runs.
    qputenv("STANDIN_DELAY_MS", "30000");
    h.click("cmdRun");
    RunWindow* run = h.window->runWindowIfCreated();
    QVERIFY(run != nullptr);
    auto* running = Find<QListWidget>(run, "lstRunningJobs");
    // Expects the three jobs to run side by side; if fewer ran at once, this wait would time out.
    QTRY_VERIFY_WITH_TIMEOUT(running->count() == 3, 5000);
    // Each stand-in has written its first layer and waits before the next.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(source() + "/w1/C_res.sur_refl_b01.tif"), 5000);
    QTest::mouseClick(Find<QPushButton>(run, "cmdCancel"), Qt::LeftButton);
    // 10 seconds is less than the programs' delay, so a run that waited for them instead of
    // stopping them would fail here.
    QTRY_VERIFY_WITH_TIMEOUT(run->finished(), 10000);
    QVERIFY2(summary().contains(QStringLiteral("Interrupted: ")), qPrintable(summary()));
    QCOMPARE(Find<QLabel>(run, "lblRunCounts")->text(), QStringLiteral("Stopped."));
    const QDir folder(source() + QStringLiteral("/w1"));
    // The first layers, seen on disk a moment ago, have to be gone.
    QCOMPARE(folder.entryList({QStringLiteral("*_res.*")}, QDir::Files), QStringList());
    // No job may be recorded as done, or a later run would skip it. A records folder that does not
    // exist passes too, as its list is empty.
    QCOMPARE(QDir(source() + QStringLiteral("/.quarvel"))
                 .entryList({QStringLiteral("*.done")}, QDir::Files),
             QStringList());
    // The cleanup waits for jobs that never ended.
    QVERIFY(QFile::exists(source() + QStringLiteral("/w1/A.prm")));
}

void RunWindowTest::overwriteDecidesWhetherDoneJobsRunAgain_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("counts");
    QTest::newRow("clear: done jobs are skipped")
        << false << QStringLiteral("3 jobs: 0 succeeded, 0 failed, 3 done before");
    QTest::newRow("ticked: every job runs again")
        << true << QStringLiteral("3 jobs: 3 succeeded, 0 failed, 0 done before");
}

void RunWindowTest::overwriteDecidesWhetherDoneJobsRunAgain() {
    QFETCH(bool, overwrite);
    QFETCH(QString, counts);
    // The first run leaves the three jobs done; the box set between the runs then decides what the
    // second does with them.
    QVERIFY(runAndWait() != nullptr);
    Find<QCheckBox>(h.window.get(), "chkOverwrite")->setChecked(overwrite);
    QVERIFY(runAndWait() != nullptr);
    QVERIFY2(summary().contains(counts), qPrintable(summary()));
}

void RunWindowTest::aFailedJobIsNamedWithTheEndOfItsLog() {
    // Makes the middle job fail, with a good one on either side. The count of 1 below shows that
    // the failure did not spread.
    qputenv("STANDIN_FAIL_INPUT", "w1/b.hdf");
    RunWindow* run = runAndWait();
    QVERIFY(run != nullptr);
    QCOMPARE(run->failedJobs(), 1);
    QCOMPARE(Find<QLabel>(run, "lblRunCounts")->text(), QStringLiteral("Done, with failures."));
    // The failed job is named with its folder, granule, program and exit code; the end of its log
    // follows, set off by a bar.
    QVERIFY2(summary().contains(QStringLiteral("Failed:\n  w1 b.hdf: resample exited with 18\n")),
             qPrintable(summary()));
    QVERIFY(summary().contains(QStringLiteral("    | Error 18: cannot open input file")));
    // A's job is not the one that failed, yet its parameter file is still there: the cleanup does
    // not run after a failure.
    QVERIFY(QFile::exists(source() + QStringLiteral("/w1/A.prm")));
}

void RunWindowTest::missingProgramIsToldBeforeAnythingRuns_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("message");
    // {nowhere} is filled in by the test, because Qt Test calls this function before init, when
    // the row's temporary folder does not exist yet.
    QTest::newRow("MRT") << QStringLiteral("MRT")
                         << QStringLiteral("MRT's program {nowhere}/resample is not there");
    // The GDAL rows name the bare program without a folder, as it is looked for on PATH.
    QTest::newRow("GDAL, quarvel-warp found on PATH")
        << QStringLiteral("GDAL") << QStringLiteral("GDAL's program quarvel-warp is not there");
    QTest::newRow("GDAL's gdalwarp, found on PATH")
        << QStringLiteral("GDAL (gdalwarp)")
        << QStringLiteral("GDAL's program gdalwarp is not there");
}

void RunWindowTest::missingProgramIsToldBeforeAnythingRuns() {
    QFETCH(QString, engine);
    QFETCH(QString, message);
    const StandInLayersReader reader;
    h.window->setGranuleReader(&reader);
    h.choose("cmbEngine", engine);
    h.type("txtMRTDir", dir_->filePath(QStringLiteral("nowhere")));
    // A PATH on which no GDAL program lies.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir_->filePath(QStringLiteral("nowhere"))));
    h.click("cmdRun");
    // Put back before the first check, since a failing check returns at once and would leave later
    // tests with the wrong PATH.
    qputenv("PATH", path);
    // No wait is needed: the refusal has to be there by the time the click returns.
    QCOMPARE(h.window->runWindowIfCreated(), nullptr);
    QCOMPARE(h.messages.shown.size(), std::size_t{1});
    QVERIFY(h.messages.shown[0].error);
    QCOMPARE(h.messages.shown[0].details,
             QString(message).replace(QStringLiteral("{nowhere}"),
                                      dir_->filePath(QStringLiteral("nowhere"))) +
                 QStringLiteral("; no job was run."));
    // No job's log or record: the records folder holds at most what was read of the granules.
    const QDir records(source() + QStringLiteral("/.quarvel"));
    // Reading the granules may come before the look for the program, so granules.cache is allowed,
    // but nothing beside it.
    QVERIFY(!records.exists() || records.entryList(QDir::AllEntries | QDir::NoDotAndDotDot) ==
                                     QStringList{QStringLiteral("granules.cache")});
}

void RunWindowTest::gdalEngineRunsWithTheLayersReadFromTheGranules() {
    // Lives to the end of the test, so PATH stays changed for the whole run and is restored on an
    // early return too.
    const PathFirst gdal(QStringLiteral(GDAL_STANDIN_DIR));
    const StandInLayersReader reader;
    h.window->setGranuleReader(&reader);
    h.choose("cmbEngine", QStringLiteral("GDAL"));
    RunWindow* run = runAndWait();
    // On failure, shows the message the window gave, if there was one, as the reason why no run
    // started.
    QVERIFY2(run != nullptr,
             h.messages.shown.empty() ? "no run window" : qPrintable(h.messages.shown[0].details));
    QVERIFY2(summary().contains(QStringLiteral("3 jobs: 3 succeeded, 0 failed, 0 done before")),
             qPrintable(summary()));
    // Layers 1 and 3 of the pattern "1 0 1", one GeoTIFF each per granule.
    const QStringList outputs =
        QDir(source() + QStringLiteral("/w1")).entryList({QStringLiteral("*_res.*.tif")});
    // Three granules times two layers. The two filters below show that it is layer 3 and not layer
    // 2 that was made.
    QCOMPARE(outputs.size(), 6);
    QCOMPARE(outputs.filter(QStringLiteral(".sur_refl_b03.tif")).size(), 3);
    QCOMPARE(outputs.filter(QStringLiteral(".sur_refl_b02.")).size(), 0);
}

// The run window shows once the files are written and before its first job starts: another
// run must find the folder taken then too, or it could write its own files under the jobs.
void RunWindowTest::theFolderIsHeldFromTheFirstFileWrittenToTheLastJob() {
    // Made before the click, so that it is in place when the run window is shown.
    LockProbe probe(source());
    RunWindow* run = runAndWait();
    QVERIFY(run != nullptr);
    // One showing, and the lock was refused at that moment.
    QCOMPARE(probe.refused, std::vector<bool>{true});
    // Proves that the files had been written by then, so the refusal falls between the writing and
    // the jobs.
    QVERIFY(probe.scriptThere);
    QVERIFY2(summary().contains(QStringLiteral("3 jobs: 3 succeeded, 0 failed, 0 done before")),
             qPrintable(summary()));
    // Looked for before the next line takes the lock, as that may put the file there again.
    QVERIFY(!QFile::exists(source() + QStringLiteral("/.quarvel.lock")));
    QVERIFY(DiskFileSystem().lockFolder(source().toStdString() + "/") != nullptr);
}

void RunWindowTest::theStacksOfDatesAreWrittenOnceEveryJobSucceeded_data() {
    QTest::addColumn<QString>("failingGranule");
    QTest::addColumn<bool>("writerFails");
    QTest::addColumn<QStringList>("summaryLines");
    // {source} stands for a folder that is not made until init, which runs after this function;
    // the test replaces it.
    const QString b01 = QStringLiteral("{source}/stack_sur_refl_b01_h20v02.vrt");
    const QString b03 = QStringLiteral("{source}/stack_sur_refl_b03_h20v02.vrt");
    QTest::newRow("every job succeeded")
        << QString() << false
        << QStringList{"Stack " + b01 + ": 2 dates", "Stack " + b03 + ": 2 dates"};
    // One failed job is enough for no stack to be written or mentioned.
    QTest::newRow("a job failed") << QStringLiteral("w2/MOD09Q1.A2009009.h20v02.005.hdf") << false
                                  << QStringList{};
    // Both stacks are named, so a failure on the first must not keep the second from being tried.
    QTest::newRow("the writer fails") << QString() << true
                                      << QStringList{"Stack not written: cannot write " + b01,
                                                     "Stack not written: cannot write " + b03};
}

// Two folders of one tile, one date each: after the jobs, a stack per layer of both dates,
// each band an output the run made.
void RunWindowTest::theStacksOfDatesAreWrittenOnceEveryJobSucceeded() {
    QFETCH(QString, failingGranule);
    QFETCH(bool, writerFails);
    QFETCH(QStringList, summaryLines);
    QDir root(source());
    // The plain names carry neither tile nor date, so they give way to names that do: A2009009 is
    // day 9 of 2009, and h20v02 the tile.
    for (const QString& granule : Granules) {
        QVERIFY(root.remove(QStringLiteral("w1/") + granule));
    }
    QVERIFY(root.mkpath(QStringLiteral("w2")));
    Touch(root.filePath(QStringLiteral("w1/MOD09Q1.A2009001.h20v02.005.hdf")));
    Touch(root.filePath(QStringLiteral("w2/MOD09Q1.A2009009.h20v02.005.hdf")));
    if (!failingGranule.isEmpty()) {
        // The failing input is named with its folder, as in the row, and set before the run starts
        // its programs.
        qputenv("STANDIN_FAIL_INPUT", failingGranule.toUtf8());
    }

    StackRecorder stacks;
    stacks.failing = writerFails;
    GdalAccess gdal;
    gdal.writeStack = stacks.writer();
    // The writer is handed over when a window is made, so the one from init is replaced by a new
    // one, which then needs its reader and fields again.
    h.window = std::make_unique<MainWindow>(h.store, h.dialogs(), gdal);
    h.window->show();
    const StandInLayersReader reader;
    h.window->setGranuleReader(&reader);
    fillWindow();
    Find<QCheckBox>(h.window.get(), "chkStack")->setChecked(true);

    RunWindow* run = runAndWait();
    QVERIFY2(run != nullptr,
             h.messages.shown.empty() ? "no run window" : qPrintable(h.messages.shown[0].details));
    // A writer that fails does not count as a failed job.
    QCOMPARE(run->failedJobs(), failingGranule.isEmpty() ? 0 : 1);
    for (const QString& line : summaryLines) {
        const QString shown = QString(line).replace(QStringLiteral("{source}"), source());
        // The line break is part of the match, so nothing may follow the expected text on its
        // line.
        QVERIFY2(summary().contains(shown + QLatin1Char('\n')), qPrintable(summary()));
    }
    // Each expected line holds "Stack " once; the file names have a small s and do not count. An
    // extra line about stacks would therefore fail, also in the row that expects none.
    QCOMPARE(summary().count(QStringLiteral("Stack ")), int(summaryLines.size()));

    const std::vector<Stack> asked = stacks.asked();
    // The writer was asked once per expected line, including the row in which it throws. After a
    // failed job it was not asked, and the loop below has nothing to check.
    QCOMPARE(asked.size(), std::size_t(summaryLines.size()));
    for (const Stack& stack : asked) {
        QCOMPARE(stack.tile, std::string("h20v02"));
        QCOMPARE(stack.bands.size(), std::size_t{2});
        // The bands come in order of date: day 1 from w1, then day 9 from w2.
        QCOMPARE(stack.bands[0].date, std::string("2009-01-01"));
        QCOMPARE(stack.bands[1].date, std::string("2009-01-09"));
        for (const StackBand& band : stack.bands) {
            QVERIFY2(QFile::exists(QString::fromStdString(band.file)), band.file.c_str());
            // A stack of sur_refl_b01 may take just files ending in ".sur_refl_b01.tif", so layers
            // cannot be mixed.
            QVERIFY2(QString::fromStdString(band.file).endsWith(
                         QString::fromStdString("." + stack.layer + ".tif")),
                     band.file.c_str());
        }
    }
}

// Widgets need a QApplication, which this macro sets up before it runs the tests.
QTEST_MAIN(RunWindowTest)
#include "RunWindowTest.moc"
