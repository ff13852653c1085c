/*
 * Drives the SLURM options dialog through the real main window with key presses and mouse clicks,
 * then checks what reaches the settings store and the files of a run. The dialog tests pick the
 * SLURM script type, open the dialog from the main window's button, fill it in and confirm. One
 * harness serves all the tests but is started anew before each, so no settings carry over. The
 * helpers use the dialog without a null check, so the button has to be clicked before they are
 * called.
 */
#include "ui/SlurmWindow.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quarvel;
using namespace quarvel::testing;

class SlurmWindowTest : public QObject {
    Q_OBJECT

private:
    // Looked up afresh on each call: start() and restart() destroy the main window, and a kept
    // pointer to its child would dangle.
    SlurmWindow* dialog() const { return harness.window->findChild<SlurmWindow*>("SlurmWindow"); }
    // Clears the field first, so the typed text replaces a stored value instead of being added to
    // it. The text goes in as key events, as a user's would.
    void typeInDialog(const char* field, const QString& text) const {
        auto* edit = dialog()->findChild<QLineEdit*>(field);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void clickInDialog(const char* button) const {
        QTest::mouseClick(dialog()->findChild<QPushButton*>(button), Qt::LeftButton);
    }

    Harness harness;

private slots:
    // Qt Test calls this before each test function and before each data row, so the second row
    // below does not see the first row's text.
    void init() { harness.start(); }

    void theOptionsButtonShowsOnlyForSlurm() {
        auto* button = harness.find<QPushButton>("cmdSlurm");
        harness.choose("cmbScript", QStringLiteral("POSIX shell"));
        QVERIFY(!button->isVisible());
        harness.choose("cmbScript", QStringLiteral("SLURM cluster"));
        QVERIFY(button->isVisible());
        QCOMPARE(harness.stored(keys::ScriptType), std::string("slurm"));
        // Chosen at the next start too.
        harness.restart();
        QVERIFY(harness.find<QPushButton>("cmdSlurm")->isVisible());
    }

    void okStoresTheOptionsAndTheDialogShowsThemAgain() {
        harness.choose("cmbScript", QStringLiteral("SLURM cluster"));
        harness.click("cmdSlurm");
        QVERIFY(dialog() != nullptr && dialog()->isVisible());
        typeInDialog("txtPartition", QStringLiteral("short"));
        typeInDialog("txtTime", QStringLiteral("0:30:00"));
        typeInDialog("txtMemory", QStringLiteral("2G"));
        typeInDialog("txtMaxRunning", QStringLiteral("8"));
        clickInDialog("cmdOK");
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(harness.stored(keys::SlurmPartition), std::string("short"));
        QCOMPARE(harness.stored(keys::SlurmTime), std::string("0:30:00"));
        QCOMPARE(harness.stored(keys::SlurmMemory), std::string("2G"));
        QCOMPARE(harness.stored(keys::SlurmMaxRunning), std::string("8"));
        harness.click("cmdSlurm");
        QCOMPARE(dialog()->findChild<QLineEdit*>("txtTime")->text(), QStringLiteral("0:30:00"));
    }

    // Qt Test pairs this table with the test of the same name without "_data"; the column names
    // must match the QFETCH variables there.
    void aBlankIsRefusedSayingWhichAndNothingIsStored_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("partition with a blank")
            << QByteArray("txtPartition") << QStringLiteral("short queue")
            << QStringLiteral("The partition holds a blank or a control character, which would "
                              "split the line sbatch reads it from: \"short queue\"");
        QTest::newRow("tasks at once not a number")
            << QByteArray("txtMaxRunning") << QStringLiteral("many")
            << QStringLiteral("--slurm-max-running takes a whole number of tasks above 0, not "
                              "\"many\"");
    }
    void aBlankIsRefusedSayingWhichAndNothingIsStored() {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        harness.choose("cmbScript", QStringLiteral("SLURM cluster"));
        harness.click("cmdSlurm");
        typeInDialog(field.constData(), text);
        clickInDialog("cmdOK");
        QVERIFY(dialog()->isVisible());
        QCOMPARE(dialog()->findChild<QLabel*>("lblProblem")->text(), problem);
        // The harness started with an empty store, so an empty string here means that the refused
        // OK wrote nothing.
        QCOMPARE(harness.stored(keys::SlurmPartition), std::string());
        QCOMPARE(harness.stored(keys::SlurmMaxRunning), std::string());
    }

    void createBatchWritesTheClusterFilesWithTheStoredOptions() {
        QTemporaryDir source;
        QDir(source.path()).mkpath(QStringLiteral("week 02"));
        QFile granule(source.path() + QStringLiteral("/week 02/a.hdf"));
        QVERIFY(granule.open(QIODevice::WriteOnly));
        granule.close();
        // Replaces the window made by init(), because the settings must be in the store before the
        // window loads them. The time limit is seeded, not typed, so the script can only get it
        // from the store.
        harness.start({{keys::SlurmTime, "0:05:00"},
                       {keys::SourceDir, source.path().toStdString()},
                       {keys::Bands, "1"}});
        harness.choose("cmbScript", QStringLiteral("SLURM cluster"));
        harness.click("start");
        // Checked first: QCOMPARE leaves the test on failure, and the next line indexes the first
        // message.
        QCOMPARE(harness.messages.shown.size(), std::size_t(1));
        QVERIFY2(!harness.messages.shown[0].error, qPrintable(harness.messages.shown[0].details));
        QVERIFY(QFile::exists(source.path() + QStringLiteral("/!submit.sh")));
        QFile array(source.path() + QStringLiteral("/!process-modis.sbatch"));
        QVERIFY(array.open(QIODevice::ReadOnly));
        QVERIFY(array.readAll().contains("#SBATCH --time=0:05:00\n"));
        QFile jobs(source.path() + QStringLiteral("/!process-modis.jobs"));
        QVERIFY(jobs.open(QIODevice::ReadOnly));
        // One granule and one band make one job, and each job is one line.
        QCOMPARE(jobs.readAll().count('\n'), 1);
    }
};

QTEST_MAIN(SlurmWindowTest)
#include "SlurmWindowTest.moc"
