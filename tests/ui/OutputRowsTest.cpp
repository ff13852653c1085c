// The main window's output rows, driven as a user does: the output folder takes what Create
// Batch writes, the format and compression follow the engine and are stored, and a stored
// compression never blocks an MRT run.
#include "UiTestSupport.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace quarvel;
using namespace quarvel::testing;

// A test prepares the source folder and the window with startOnSource(), changes the output rows,
// and then looks at the messages, the store and the files on disk. The harness is shared, while
// the folder is new for each test.
class OutputRowsTest : public QObject {
    Q_OBJECT

private:
    Harness h;
    // A pointer, so that init() can replace the folder; letting go of the old one deletes it with
    // its files.
    std::unique_ptr<QTemporaryDir> temp;

    // Plain joining, so a trailing "/" in the argument is kept. It needs the folder that init()
    // makes.
    QString path(const QString& relative) const { return temp->path() + "/" + relative; }

    // A source folder with one granule, MRT's folder typed, the POSIX shell script chosen.
    void startOnSource(std::initializer_list<std::pair<SettingKey, std::string>> stored = {}) {
        // An empty file is enough as the granule, because the batch is written here but not run.
        QDir(temp->path()).mkpath(QStringLiteral("src/2009-001"));
        QFile granule(path("src/2009-001/A1.hdf"));
        QVERIFY(granule.open(QIODevice::WriteOnly));
        granule.close();
        h.start(stored);
        h.type("txtSourceDir", path("src/"));
        h.type("txtMRTDir", QStringLiteral("/opt/mrt/bin/"));
        h.chooseProduct(QStringLiteral("MOD14"));
        h.choose("cmbScript", QStringLiteral("POSIX shell"));
    }

    // Paths are cut to the part below the folder: "src/2009-001/A1.hdf" listed under "src" gives
    // "/2009-001/A1.hdf". Hidden entries count too, so a stray dot file shows up as a difference.
    QStringList entriesUnder(const QString& folder) const {
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            entries << it.next().mid(folder.size());
        }
        // The iterator promises no order, and two listings are compared as whole lists.
        entries.sort();
        return entries;
    }

    void createBatchExpectingDone() {
        // Earlier messages would spoil the count of one. That count is checked before front() is
        // used, as front() needs a message to be there.
        h.messages.shown.clear();
        h.click("start");
        QCOMPARE(h.messages.shown.size(), std::size_t{1});
        QVERIFY2(!h.messages.shown.front().error, qPrintable(h.messages.shown.front().details));
    }

private slots:
    void init() {
        temp = std::make_unique<QTemporaryDir>();
        QVERIFY(temp->isValid());
    }

    void createBatchWritesIntoTheOutputFolderOnly() {
        startOnSource();
        // Taken before the batch, so that an entry added to or removed from the source folder
        // shows up afterwards.
        const QStringList before = entriesUnder(path("src"));
        // The folder does not exist yet and has no trailing separator; the run makes it, and the
        // store keeps the text as typed.
        h.type("txtOutputDir", path("out"));
        createBatchExpectingDone();
        QCOMPARE(entriesUnder(path("src")), before);
        // The granule's folder is repeated below the output folder: src/2009-001/A1.hdf leads to
        // out/2009-001/A1.prm, while the script goes directly into out.
        QVERIFY(QFile::exists(path("out/2009-001/A1.prm")));
        QVERIFY(QFile::exists(path("out/2009-001/files.prm")));
        QVERIFY(QFile::exists(path("out/!process-modis.sh")));
        QCOMPARE(h.stored(keys::OutputDir), path("out").toStdString());
    }

    void outputFolderInsideTheSourceIsRefused() {
        startOnSource();
        const QStringList before = entriesUnder(path("src"));
        h.type("txtOutputDir", path("src/out"));
        h.click("start");
        QCOMPARE(h.messages.shown.size(), std::size_t{1});
        QVERIFY(h.messages.shown.front().error);
        QVERIFY2(
            h.messages.shown.front().details.contains(QStringLiteral("inside the source folder")),
            qPrintable(h.messages.shown.front().details));
        // The refusal comes before anything is written: not even the "out" folder has been made in
        // the source.
        QCOMPARE(entriesUnder(path("src")), before);
    }

    void formatAndCompressionFollowTheEngineAndAreStored() {
        startOnSource();
        auto* format = h.find<QComboBox>("cmbFormat");
        auto* compression = h.find<QComboBox>("cmbCompress");
        // MRT comes first, so that the enabled state checked after GDAL is the result of the
        // switch.
        h.choose("cmbEngine", QStringLiteral("MRT"));
        QVERIFY(!format->isEnabled());
        QVERIFY(!compression->isEnabled());
        h.choose("cmbEngine", QStringLiteral("GDAL"));
        QVERIFY(format->isEnabled());
        QVERIFY(compression->isEnabled());
        h.choose("cmbCompress", QStringLiteral("ZSTD"));
        h.choose("cmbFormat", QStringLiteral("COG"));
        QTest::mouseClick(h.find<QCheckBox>("chkStack"), Qt::LeftButton);
        // The store takes short lower-case names instead of the shown entries, and "1" for the
        // ticked box.
        QCOMPARE(h.stored(keys::Compression), std::string("zstd"));
        QCOMPARE(h.stored(keys::OutputFormat), std::string("cog"));
        QCOMPARE(h.stored(keys::Stack), std::string("1"));

        h.restart();
        // The widgets are looked up again after the restart; the pointers taken above belong to
        // the window before it.
        QCOMPARE(h.find<QComboBox>("cmbCompress")->currentText(), QStringLiteral("ZSTD"));
        QCOMPARE(h.find<QComboBox>("cmbFormat")->currentText(), QStringLiteral("COG"));
        QVERIFY(h.find<QCheckBox>("chkStack")->isChecked());
    }

    void aStoredCompressionLeavesMrtRunsAlone() {
        // MRT refuses a compression; the window's greyed choice is not one.
        startOnSource({{keys::Compression, "zstd"}, {keys::OutputFormat, "cog"}});
        h.choose("cmbEngine", QStringLiteral("MRT"));
        createBatchExpectingDone();
        // With no output folder typed, the parameter file lands beside its granule in the source.
        QVERIFY(QFile::exists(path("src/2009-001/A1.prm")));
    }
};

QTEST_MAIN(OutputRowsTest)
#include "OutputRowsTest.moc"
