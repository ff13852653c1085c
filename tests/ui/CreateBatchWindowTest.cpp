/*
 * Drives the main window through its controls, presses start and compares the message boxes, the
 * settings written and the files that come out. `init` gives each case and each data row a fresh
 * temporary folder. The start helpers put two empty granules in it, open the window through the
 * shared `Harness` and fill in the folders and the product. Cases then change fields, dialogs or
 * stored settings and run, often through `runAndExpectDone`, and compare the output with texts
 * built by `GranuleParameters` or `Lines`. Fake granule readers answer for the layers where a case
 * needs them, so the granule files can stay empty.
 */
#include "UiTestSupport.h"
#include "tests/common/ScriptCounting.h"
#include "tests/common/TextDifference.h"
#include "ui/AlbersWindow.h"
#include "ui/AreaOfInterestWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace quarvel;
using namespace quarvel::testing;

namespace {

// Reports the first line in which two texts differ, with both versions of it.
void VerifySameText(const QString& actual, const QString& expected) {
    // `FirstDifference` takes the expected text first, the reverse of this function's own order,
    // and gives an empty string for equal texts. A failed check returns from this helper only: the
    // case is marked as failed, but its next statements still run.
    const std::string difference =
        quarvel::test::FirstDifference(expected.toStdString(), actual.toStdString());
    QVERIFY2(difference.empty(), difference.c_str());
}

// Lines joined as the run writes them, each ending with CR LF.
QString Lines(const QStringList& lines) {
    // `join` puts the separator between lines only, so the last line gets its CR LF here.
    return lines.join(QStringLiteral("\r\n")) + "\r\n";
}

// Stands where `AoiWindow` would: no corner lines at all, while the SPATIAL_SUBSET_TYPE line
// stays.
const QString NoWindow;
// Upper left is north and west, lower right is south and east. The stored form "60;40;50;30" has
// another order: north 60, east 40, south 50, west 30.
const QString AoiWindow = QStringLiteral("SPATIAL_SUBSET_UL_CORNER = ( 60 30 )\r\n"
                                         "SPATIAL_SUBSET_LR_CORNER = ( 50 40 )\r\n");

// The parameter file of granule A1 in folder 2009-001 of `source`.
QString GranuleParameters(const QString& source, const QString& bands, const QString& window,
                          const QString& projection, const QString& parameters,
                          const QString& pixelSize) {
    // `source` must end with its separator, since the folder name follows directly. `window` is
    // either empty or whole lines with their own CR LF, because nothing is added between it and
    // OUTPUT_FILENAME. The backslashes are fixed, so the text suits runs that write a Windows
    // batch script.
    return "INPUT_FILENAME = " + source + "2009-001\\A1.hdf\r\n" + "SPECTRAL_SUBSET = (" + bands +
           ")\r\n" + "SPATIAL_SUBSET_TYPE = INPUT_LAT_LONG\r\n" + window +
           "OUTPUT_FILENAME = " + source + "2009-001\\A1_res.tif\r\n" +
           "RESAMPLING_TYPE = NEAREST_NEIGHBOR\r\n" + "OUTPUT_PROJECTION_TYPE = " + projection +
           "\r\n" + "OUTPUT_PROJECTION_PARAMETERS = ( \r\n  " + parameters + " )\r\n" +
           "DATUM = WGS84\r\n" + "OUTPUT_PIXEL_SIZE = " + pixelSize + "\r\n";
}

// What a run writes when no Albers value was stored or typed: 52 and 64 in third and fourth place,
// 45 in fifth, 8500000 in seventh.
const QString DefaultAlbers =
    QStringLiteral("0.0 0.0 52 64 45 0.0 8500000 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0");
// Differs from the default in the fifth value only. The stored "100;52;64;8500000" gives it: 100
// goes to fifth place, 52 and 64 to third and fourth, 8500000 to seventh.
const QString AlbersAt100 =
    QStringLiteral("0.0 0.0 52 64 100 0.0 8500000 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0");

// Answers every granule with two layers of one grid.
class TwoLayerReader : public GranuleReader {
public:
    // Ignores the path, so the empty files the tests create will do as granules. Two layers match
    // the two bands of MOD14, and the space in "fire mask" lets `engineList` check how a layer
    // name is quoted and turned into a file name.
    GranuleInfo read(const std::string&) const override {
        const std::string grid = "MOD_Grid";
        return {"MOD14",
                {grid},
                {{"fire mask", grid, "uint8", 1200, 1200}, {"QA", grid, "uint8", 1200, 1200}}};
    }
};

// Answers as TwoLayerReader, but only once released: a slow disk or a tree of many granules.
class HeldReader : public GranuleReader {
public:
    // Blocks its caller until `released` is set, then gives the same answer as the reader above.
    GranuleInfo read(const std::string& path) const override {
        // Counted before the wait, so the test can see that a read is under way while it is still
        // held.
        ++reads;
        // Bounded, so that a window that never lets go fails the test instead of hanging it.
        for (int i = 0; i < 1000 && !released; ++i) {
            // 1000 waits of 10 ms make about ten seconds for one read at the longest.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return TwoLayerReader().read(path);
    }
    // Mutable because `read` is const, and atomic because the test looks at the count while a read
    // may be running on another thread.
    mutable std::atomic<int> reads{0};
    // Set by the test while `read` polls it, hence atomic as well.
    std::atomic<bool> released{false};
};

// How the test reaches the dialogs before the run.
enum class DialogUse { StoredThenOpened, TypedAndStored, TypedThenLeft, TypedThenTitleBarClosed };

} // namespace

// Lets Qt Test keep the enum in a data column and fetch it again. It must be at global scope,
// outside the unnamed namespace, because it specializes a Qt template.
Q_DECLARE_METATYPE(DialogUse)

class CreateBatchWindowTest : public QObject {
    Q_OBJECT

private:
    // Qt Test runs the cases on one object, so this member lives on from case to case.
    Harness h;
    // Held by pointer so that `init` can replace it. Replacing it destroys the previous
    // `QTemporaryDir`, which removes that folder from disk.
    std::unique_ptr<QTemporaryDir> temp;
    QString source; // the source folder with its trailing separator

    // A source folder with one subfolder of two granules, and the main window over a store
    // that names it, with the product MOD14 (two bands) stored; the script list as the store
    // leaves it.
    MainWindow& startOnSourceFolderAsStored(
        std::initializer_list<std::pair<SettingKey, std::string>> more = {});
    // The same with "Windows batch" chosen, the dialect that most cases compare.
    MainWindow&
    startOnSourceFolder(std::initializer_list<std::pair<SettingKey, std::string>> more = {});
    // Gives the text of a file below the temporary folder, or a marker naming the path if it can't
    // be opened.
    QString read(const QString& relativePath) const;
    // Presses start and checks that the run shows exactly one box, without an error, saying
    // "Done!". The box stays in `h.messages.shown` for the caller to look at.
    void runAndExpectDone();

private slots:
    // Qt Test calls this by its name before each case, and before each row of a case with data.
    void init();
    void runBeforeOpeningDialogsUsesStoredTexts();
    void runUsesDialogFields_data();
    void runUsesDialogFields();
    void restartAppliesStoredDialogFields();
    void geographicWithTypedPixelSize();
    void mrtFieldMayNameTheProgram_data();
    void mrtFieldMayNameTheProgram();
    void mrtFieldStartsWhereMrtHomeSays();
    void checkBoxes_data();
    void checkBoxes();
    void scriptList_data();
    void scriptList();
    void bandsStoredAsTypedBeforeTheRun();
    void failingRunReportsAndToolKeepsRunning();
    void fileInPlaceOfTheFolderIsNamed();
    void runSelectingNoBandIsRefused_data();
    void runSelectingNoBandIsRefused();
    void manyWarningsAreCounted();
    void engineList_data();
    void engineList();
    void gdalWithoutReaderSaysWhatItNeeds();
    void gdalWithoutLibraryReadsThroughGdalinfo_data();
    void gdalWithoutLibraryReadsThroughGdalinfo();
    void windowStaysResponsiveWhileTheGranulesAreRead();
};

void CreateBatchWindowTest::init() {
    temp = std::make_unique<QTemporaryDir>();
    QVERIFY(temp->isValid());
    // File names are appended straight to this, and messages are compared with it, so it needs
    // both the platform's separators and the one at the end.
    source = QDir::toNativeSeparators(temp->path()) + QDir::separator();
}

MainWindow& CreateBatchWindowTest::startOnSourceFolderAsStored(
    std::initializer_list<std::pair<SettingKey, std::string>> more) {
    // The folder and its granules are made before the window starts, so they are there for
    // whatever the case does next.
    QDir(temp->path()).mkpath(QStringLiteral("2009-001"));
    for (const char* granule : {"A1.hdf", "A2.hdf"}) {
        QFile file(temp->path() + "/2009-001/" + granule);
        // Opening for writing creates an empty file, and the `QFile` closes it at the end of the
        // loop body.
        file.open(QIODevice::WriteOnly);
    }
    MainWindow& window = h.start(more);
    // The folders are typed, not stored: until a run stores them, a restart or a click on a
    // projection option loses them, and the case has to type them again.
    h.type("txtSourceDir", source);
    h.type("txtMRTDir", QStringLiteral("/opt/mrt/bin/"));
    h.chooseProduct(QStringLiteral("MOD14"));
    return window;
}

MainWindow& CreateBatchWindowTest::startOnSourceFolder(
    std::initializer_list<std::pair<SettingKey, std::string>> more) {
    MainWindow& window = startOnSourceFolderAsStored(more);
    // Fixes the dialect, because the choice a first start offers depends on the platform.
    h.choose("cmbScript", QStringLiteral("Windows batch"));
    return window;
}

QString CreateBatchWindowTest::read(const QString& relativePath) const {
    // Opened without text mode, so CR LF pairs reach the comparison unchanged on any platform.
    QFile file(temp->path() + "/" + relativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file then shows up by name in a failed comparison. A `contains` check on it
        // just gives false, which `gdalWithoutLibraryReadsThroughGdalinfo` uses for a script that
        // was not written.
        return QStringLiteral("<no file %1>").arg(relativePath);
    }
    return QString::fromUtf8(file.readAll());
}

void CreateBatchWindowTest::runAndExpectDone() {
    // Drops boxes of earlier runs, so that the count below is about this run even when a case runs
    // twice.
    h.messages.shown.clear();
    h.click("start");
    QCOMPARE(h.messages.shown.size(), std::size_t{1});
    const ShownMessage& message = h.messages.shown.front();
    // Checked before the text, so that a failed run prints its details instead of just a differing
    // title.
    QVERIFY2(!message.error, qPrintable(message.details));
    QCOMPARE(message.text, QStringLiteral("Done!"));
}

void CreateBatchWindowTest::runBeforeOpeningDialogsUsesStoredTexts() {
    // What the last run of the program stored applies without opening the dialogs, as the
    // command line's --from-settings applies it.
    MainWindow& window = startOnSourceFolder(
        {{keys::Subset, "60;40;50;30"}, {keys::AlbersParams, "100;52;64;8500000"}});
    // The main window shows the stored area right after the start, with the dialog still unopened.
    QCOMPARE(h.find<QLabel>("lblAOI")->text(), QStringLiteral("AOI status: yes"));

    runAndExpectDone();

    VerifySameText(read("2009-001/A1.prm"),
                   GranuleParameters(source, "1 1", AoiWindow, "AEA", AlbersAt100, "250"));
    // Compared as a prefix, because warnings may follow the script's path in the same details.
    QVERIFY2(
        h.messages.shown.front().details.startsWith(
            "1 folder, 2 granules, 4 files written.\nScript: " + source + "!process-modis.bat"),
        qPrintable(h.messages.shown.front().details));
    // The run created the dialogs, hidden, to read their fields.
    QVERIFY(DialogOf<AreaOfInterestWindow>(window) != nullptr &&
            !DialogOf<AreaOfInterestWindow>(window)->isVisible());
    // The null check comes first so that a missing dialog fails the test instead of being
    // dereferenced.
    QVERIFY(DialogOf<AlbersWindow>(window) != nullptr &&
            !DialogOf<AlbersWindow>(window)->isVisible());
    QVERIFY(window.isVisible());
}

// Four ways through the dialogs that must all end in the same parameter file.
void CreateBatchWindowTest::runUsesDialogFields_data() {
    QTest::addColumn<DialogUse>("use");
    QTest::newRow("stored values loaded by opening") << DialogUse::StoredThenOpened;
    QTest::newRow("typed and stored") << DialogUse::TypedAndStored;
    QTest::newRow("typed, left unstored") << DialogUse::TypedThenLeft;
    QTest::newRow("typed, closed by the title bar") << DialogUse::TypedThenTitleBarClosed;
}

void CreateBatchWindowTest::runUsesDialogFields() {
    QFETCH(DialogUse, use);

    // Only the first row has the values in the store. In the others the window starts without
    // them, so 60, 30, 50, 40 and 100 can reach the output only from what is typed.
    MainWindow& window = use == DialogUse::StoredThenOpened
                             ? startOnSourceFolder({{keys::Subset, "60;40;50;30"},
                                                    {keys::AlbersParams, "100;52;64;8500000"}})
                             : startOnSourceFolder();
    // Takes one dialog from opening to leaving, in the way the row asks for. `storing` and
    // `leaving` name the two buttons, of which at most one is clicked.
    const auto through = [&](const char* opener, QWidget* (*dialog)(MainWindow&),
                             std::initializer_list<std::pair<const char*, const char*>> typed,
                             const char* storing, const char* leaving) {
        h.click(opener);
        // Looked up after the click, since opening may be what creates the dialog.
        QWidget* shown = dialog(window);
        for (const auto& [field, text] : typed) {
            // The stored row types nothing, so its fields must have been filled by opening the
            // dialog.
            if (use != DialogUse::StoredThenOpened) {
                TypeInto(shown, field, QString::fromLatin1(text));
            }
        }
        if (use == DialogUse::TypedAndStored) {
            ClickButton(shown, storing);
        } else if (use == DialogUse::TypedThenTitleBarClosed) {
            // Closes the dialog without either button. The typed values must still count in the
            // run.
            shown->close();
        } else {
            // Serves both the row that only opens the dialogs and the one that types and leaves
            // without storing.
            ClickButton(shown, leaving);
        }
        // Leaving a dialog must not take the main window with it.
        QVERIFY(window.isVisible());
    };
    // The lambda names `QWidget*` as its result because `through` takes a plain function pointer
    // of exactly that type, while `DialogOf` gives the dialog's own type.
    through(
        "cmdAOI", [](MainWindow& w) -> QWidget* { return DialogOf<AreaOfInterestWindow>(w); },
        {{"txtNorth", "60"}, {"txtWest", "30"}, {"txtSouth", "50"}, {"txtEast", "40"}}, "cmdSetAOI",
        "cmdAOIclose");
    // Only the fifth parameter is typed. 52, 64 and 8500000 come from the defaults, which together
    // give `AlbersAt100`.
    through(
        "cmdAlbersParams", [](MainWindow& w) -> QWidget* { return DialogOf<AlbersWindow>(w); },
        {{"txtCM", "100"}}, "cmdSaveAlbers", "cmdCancel");

    runAndExpectDone();

    VerifySameText(read("2009-001/A1.prm"),
                   GranuleParameters(source, "1 1", AoiWindow, "AEA", AlbersAt100, "250"));
}

void CreateBatchWindowTest::restartAppliesStoredDialogFields() {
    MainWindow& first = startOnSourceFolder();
    h.click("cmdAOI");
    auto* aoi = DialogOf<AreaOfInterestWindow>(first);
    TypeInto(aoi, "txtNorth", QStringLiteral("60"));
    TypeInto(aoi, "txtWest", QStringLiteral("30"));
    TypeInto(aoi, "txtSouth", QStringLiteral("50"));
    TypeInto(aoi, "txtEast", QStringLiteral("40"));
    // This button stores the area. No run follows in the first window, so the restarted one can
    // know the area only from the store.
    ClickButton(aoi, "cmdSetAOI");

    MainWindow& second = h.restart();
    // No run has stored the typed source folder yet, so the new window needs it again.
    h.type("txtSourceDir", source);
    QCOMPARE(h.find<QLabel>("lblAOI")->text(), QStringLiteral("AOI status: yes"));
    runAndExpectDone();
    VerifySameText(read("2009-001/A1.prm"),
                   GranuleParameters(source, "1 1", AoiWindow, "AEA", DefaultAlbers, "250"));

    // Set Nulls takes the area away, for this run and the next start.
    h.click("cmdAOI");
    // Clears the area, and the label turns to "no" once the dialog is closed. The second run
    // overwrites A1.prm, now without corner lines.
    ClickButton(DialogOf<AreaOfInterestWindow>(second), "cmdSetNull");
    ClickButton(DialogOf<AreaOfInterestWindow>(second), "cmdAOIclose");
    QCOMPARE(h.find<QLabel>("lblAOI")->text(), QStringLiteral("AOI status: no"));
    runAndExpectDone();
    VerifySameText(read("2009-001/A1.prm"),
                   GranuleParameters(source, "1 1", NoWindow, "AEA", DefaultAlbers, "250"));
}

void CreateBatchWindowTest::geographicWithTypedPixelSize() {
    startOnSourceFolder();
    // Must come before the fields are typed, because the click loads the stored folders over them.
    h.click("optGeogr");
    // The option click restored the stored folders; the typed ones are gone.
    h.type("txtSourceDir", source);
    // Set through the line edit, since the size is typed and need not be in the list. It must
    // arrive in the file as it stands, in place of the 250 of the other cases.
    h.find<QComboBox>("cmbRes")->lineEdit()->setText(QStringLiteral("0.004"));

    runAndExpectDone();

    VerifySameText(read("2009-001/A1.prm"),
                   GranuleParameters(source, "1 1", NoWindow, "GEO",
                                     "0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0",
                                     "0.004"));
}

// The field may hold the folder or a program in it. The three rows must give the same script.
void CreateBatchWindowTest::mrtFieldMayNameTheProgram_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("resample") << QStringLiteral("/opt/mrt/bin/resample");
    QTest::newRow("mrtmosaic.exe") << QStringLiteral("/opt/mrt/bin/mrtmosaic.exe");
    QTest::newRow("the folder") << QStringLiteral("/opt/mrt/bin/");
}

void CreateBatchWindowTest::mrtFieldMayNameTheProgram() {
    QFETCH(QString, typed);
    startOnSourceFolder();
    h.type("txtMRTDir", typed);

    runAndExpectDone();

    const QString script = read(QStringLiteral("!process-modis.bat"));
    // The data folder is the neighbour of the program folder: whichever form was typed,
    // "/opt/mrt/bin/" leads to "/opt/mrt/data/".
    QVERIFY2(script.contains(QStringLiteral("set MRTDATADIR=/opt/mrt/data/\r\n")),
             qPrintable(script));
    // The leading CR LF makes sure that the program's path starts its line, with nothing left over
    // before it.
    QVERIFY2(script.contains(QStringLiteral("\r\n/opt/mrt/bin/resample -p ")), qPrintable(script));
}

void CreateBatchWindowTest::mrtFieldStartsWhereMrtHomeSays() {
    // Both variables are set before the window starts, since the field is filled from them at the
    // start.
    qputenv("MRT_HOME", "/usr/local/mrt");
    qputenv("MRT_DATA_DIR", "/srv/mrt-tables");
    QDir(temp->path()).mkpath(QStringLiteral("2009-001"));
    QFile granule(temp->path() + QStringLiteral("/2009-001/A1.hdf"));
    QVERIFY(granule.open(QIODevice::WriteOnly));
    granule.close();
    // Started directly and with a stored source folder, because the start helpers would type over
    // the MRT field that this case is about.
    h.start({{keys::SourceDir, source.toStdString()}});
    // Taken before the product and the script are chosen, so it is the text the start itself put
    // there.
    const QString field = h.text("txtMRTDir");
    h.chooseProduct(QStringLiteral("MOD14"));
    h.choose("cmbScript", QStringLiteral("Windows batch"));
    h.messages.shown.clear();
    h.click("start");
    // Unset before the checks below: a failed check returns at once and would leave the variables
    // to the cases that follow.
    qunsetenv("MRT_HOME");
    qunsetenv("MRT_DATA_DIR");

    QCOMPARE(field, QDir::toNativeSeparators(QStringLiteral("/usr/local/mrt/bin/")));
    QCOMPARE(h.messages.shown.size(), std::size_t{1});
    QVERIFY2(!h.messages.shown.front().error, qPrintable(h.messages.shown.front().details));
    const QString script = read(QStringLiteral("!process-modis.bat"));
    // MRT reads MRT_DATA_DIR before the tables beside its programs.
    QVERIFY2(script.contains(QStringLiteral("set MRTDATADIR=/srv/mrt-tables/\r\n")),
             qPrintable(script));
    QVERIFY2(script.contains(QStringLiteral("\r\n/usr/local/mrt/bin/resample -p ")),
             qPrintable(script));
}

void CreateBatchWindowTest::checkBoxes_data() {
    QTest::addColumn<bool>("mosaic");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("folderLines");

    const QString count = QString::fromStdString(test::BatchCount);
    // The lines that end a folder's part of the script. The argument is the number of program
    // calls before them.
    const auto report = [](int programRuns) {
        return QStringList{QString::fromStdString(test::BatchReport(programRuns)),
                           QString::fromStdString(test::BatchExit)};
    };
    // `{source}` is a placeholder that `checkBoxes` fills in. Qt Test calls this function before
    // `init` has made the row's temporary folder, so the real path isn't known here. The count
    // line follows each program call.
    const QStringList perGranule{
        "/opt/mrt/bin/resample -p {source}2009-001\\A1.prm -g {source}resample.log",
        count,
        "/opt/mrt/bin/resample -p {source}2009-001\\A2.prm -g {source}resample.log",
        count,
        "del {source}2009-001\\A1.prm",
        "del {source}2009-001\\A2.prm"};
    // One mosaic and one resampling for each band: "1 0" picks the first band of MOD14, "0 1" the
    // second. The names are relative, as the script has changed into 2009-001 by then.
    const QStringList mosaic{
        "/opt/mrt/bin/mrtmosaic -i files.prm -s \"1 0\" -o 2009-001_mos_b1.hdf", count,
        "/opt/mrt/bin/resample -p mosaic_b1.prm -g {source}resample.log",        count,
        "/opt/mrt/bin/mrtmosaic -i files.prm -s \"0 1\" -o 2009-001_mos_b2.hdf", count,
        "/opt/mrt/bin/resample -p mosaic_b2.prm -g {source}resample.log",        count};
    // files.prm is listed twice, once with each band's own files. The deletions come after the
    // last program call, not between the bands.
    const QStringList removal{"del files.prm", "del mosaic_b1.prm", "del 2009-001_mos_b1.hdf",
                              "del files.prm", "del mosaic_b2.prm", "del 2009-001_mos_b2.hdf"};

    // Two granules make two program calls, while the mosaics make four: two bands, each with a
    // mosaic and a resampling.
    QTest::newRow("per granule") << false << true << "!process-modis.bat" << perGranule + report(2);
    QTest::newRow("mosaic, removing what it made")
        << true << true << "!process-modis-mosaics.bat" << mosaic + removal + report(4);
    QTest::newRow("mosaic, keeping what it made")
        << true << false << "!process-modis-mosaics.bat" << mosaic + report(4);
}

void CreateBatchWindowTest::checkBoxes() {
    QFETCH(bool, mosaic);
    QFETCH(bool, remove);
    QFETCH(QString, script);
    QFETCH(QStringList, folderLines);

    startOnSourceFolder();
    // The window starts with mosaics off and removal on, so a box is clicked only where the row
    // differs from that.
    if (mosaic) {
        h.click("chkMosaic");
    }
    if (!remove) {
        h.click("chkRemoveHDFs");
    }
    // Confirms the state the clicks led to, so that a changed default fails here and not in the
    // long script comparison.
    QCOMPARE(h.find<QCheckBox>("chkMosaic")->isChecked(), mosaic);
    QCOMPARE(h.find<QCheckBox>("chkRemoveHDFs")->isChecked(), remove);

    runAndExpectDone();

    // The opening lines are the same for the three rows. What follows "cd 2009-001" comes from the
    // row.
    QStringList lines{"REM Brand new BAT file generated by Quarvel (quarvel@example.org)",
                      "set MRTDATADIR=/opt/mrt/data/",
                      QString::fromStdString(test::BatchStartCount),
                      QString::fromStdString(test::BatchLock(source.toStdString())), "cd 2009-001"};
    for (const QString& line : folderLines) {
        // `replace` changes the string it is called on, so it works on a copy of the row's line.
        lines << QString(line).replace(QLatin1String("{source}"), source);
    }
    VerifySameText(read(script), Lines(lines));
}

void CreateBatchWindowTest::scriptList_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("chosen"); // empty: left as the start shows it
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("firstLine");

    const QString batch =
        QStringLiteral("REM Brand new BAT file generated by Quarvel (quarvel@example.org)");
    const QString shell = QStringLiteral("#!/bin/sh");
    // A first start offers the script of the platform's own shell.
#ifdef Q_OS_WIN
    const QStringList platforms{"Windows batch", "!process-modis.bat", batch};
#else
    const QStringList platforms{"POSIX shell", "!process-modis.sh", shell};
#endif
    // An empty `stored` means that the window starts without the setting.
    QTest::newRow("nothing stored: the platform's")
        << ""
        << "" << platforms[0] << platforms[1] << platforms[2];
    // Not a choice the window offers: the batch script, with a warning in the Done! box.
    QTest::newRow("unknown stored: Windows batch") << "zsh"
                                                   << ""
                                                   << "Windows batch"
                                                   << "!process-modis.bat" << batch;
    QTest::newRow("stored sh: POSIX shell") << "sh"
                                            << ""
                                            << "POSIX shell"
                                            << "!process-modis.sh" << shell;
    QTest::newRow("stored batch: Windows batch") << "batch"
                                                 << ""
                                                 << "Windows batch"
                                                 << "!process-modis.bat" << batch;
    QTest::newRow("choosing POSIX shell") << "batch"
                                          << "POSIX shell"
                                          << "POSIX shell"
                                          << "!process-modis.sh" << shell;
    QTest::newRow("choosing Windows batch") << ""
                                            << "Windows batch"
                                            << "Windows batch"
                                            << "!process-modis.bat" << batch;
}

void CreateBatchWindowTest::scriptList() {
    QFETCH(QString, stored);
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    QFETCH(QString, script);
    QFETCH(QString, firstLine);

    if (stored.isEmpty()) {
        startOnSourceFolderAsStored();
    } else {
        startOnSourceFolderAsStored({{keys::ScriptType, stored.toStdString()}});
    }
    if (!chosen.isEmpty()) {
        // Leaves just the entries caused by the choice, which must be stored at once and by a
        // single write.
        h.store.clearLog();
        h.choose("cmbScript", chosen);
        QCOMPARE(h.log(), QStringList{"write Keys/ScriptType=" +
                                      QString(chosen == "POSIX shell" ? "sh" : "batch")});
    }
    QCOMPARE(h.find<QComboBox>("cmbScript")->currentText(), shown);

    runAndExpectDone();
    const bool warned = h.messages.shown.front().details.contains(
        QStringLiteral("The stored script type \"zsh\" is neither batch, sh nor slurm"));
    // Checks both directions: the warning has to appear for "zsh" and must stay away in the other
    // rows.
    QCOMPARE(warned, stored == QStringLiteral("zsh"));

    // The CR is optional in the pattern, so the same split finds the first line of either dialect.
    QCOMPARE(read(script).section(QRegularExpression("\\r?\\n"), 0, 0), firstLine);
}

void CreateBatchWindowTest::bandsStoredAsTypedBeforeTheRun() {
    startOnSourceFolder();
    // Two spaces on purpose: the pattern must reach both the store and the parameter file without
    // being tidied.
    h.type("txtBands", QStringLiteral("1  0"));
    // The choices made while starting are dropped, so the list below holds what the run itself
    // writes.
    h.store.clearLog();

    runAndExpectDone();

    // The pattern, the folders and the quality step's choices, as typed, for the next start.
    QStringList writes = h.log().filter(QStringLiteral("write "));
    // Compared as a whole list, so the order and the settings written with no value count too.
    QCOMPARE(writes, (QStringList{"write Keys/Bands=1  0", "write Directories/Source Dir=" + source,
                                  "write Files/Resample=/opt/mrt/bin/",
                                  "write Files/GDAL=", "write Quality/Mask=",
                                  "write Quality/Physical=", "write Quality/Indices=",
                                  "write Directories/Output Dir=", "write Keys/OutputFormat=gtiff",
                                  "write Keys/Compression=", "write Keys/Stack="}));
    VerifySameText(read("2009-001/A1.prm"),
                   GranuleParameters(source, "1  0", NoWindow, "AEA", DefaultAlbers, "250"));
}

void CreateBatchWindowTest::runSelectingNoBandIsRefused_data() {
    QTest::addColumn<QString>("engine");
    QTest::newRow("MRT") << QStringLiteral("MRT");
    QTest::newRow("GDAL") << QStringLiteral("GDAL");
}

void CreateBatchWindowTest::runSelectingNoBandIsRefused() {
    QFETCH(QString, engine);
    const TwoLayerReader reader;
    // With a reader set, the GDAL row has layer names to work with, so the refusal must come from
    // the pattern "0 0".
    MainWindow& window = startOnSourceFolder();
    window.setGranuleReader(&reader);
    h.choose("cmbEngine", engine);
    h.type("txtBands", QStringLiteral("0 0"));

    h.click("start");

    QCOMPARE(h.messages.shown.size(), std::size_t{1});
    const ShownMessage& message = h.messages.shown.front();
    QVERIFY(message.error);
    QCOMPARE(message.details, QStringLiteral("The band pattern selects no band, so no job would "
                                             "make an output: \"0 0\""));
    // The run is refused before it writes: neither the script nor the list of files for a mosaic
    // exists.
    QVERIFY(!QFile::exists(source + QStringLiteral("!process-modis.bat")));
    QVERIFY(!QFile::exists(source + QStringLiteral("2009-001/files.prm")));
}

void CreateBatchWindowTest::failingRunReportsAndToolKeepsRunning() {
    MainWindow& window = startOnSourceFolder();
    // Built like `source`, with the separator at the end, because the message repeats the folder
    // as typed.
    const QString missing = source + "missing" + QDir::separator();
    h.type("txtSourceDir", missing);
    h.type("txtBands", QStringLiteral("0 1"));

    h.click("start");

    QCOMPARE(h.messages.shown.size(), std::size_t{1});
    const ShownMessage& message = h.messages.shown.front();
    QVERIFY(message.error);
    // Said as it is: the folder is not there, and nothing was written anywhere.
    QCOMPARE(message.text, QStringLiteral("Create Batch failed; nothing was written."));
    QCOMPARE(message.details, "The folder " + missing + " does not exist.");
    QVERIFY(!QFile::exists(source + "!process-modis.bat"));
    // The typed bands are stored although the run failed, so a mistyped folder doesn't cost the
    // user the pattern.
    QCOMPARE(QString::fromStdString(h.stored(keys::Bands)), QStringLiteral("0 1"));
    QVERIFY(window.isVisible());

    // The window still works: the next run, on the right folder, succeeds.
    h.type("txtSourceDir", source);
    runAndExpectDone();
    VerifySameText(read("2009-001/A1.prm"),
                   GranuleParameters(source, "0 1", NoWindow, "AEA", DefaultAlbers, "250"));
}

void CreateBatchWindowTest::fileInPlaceOfTheFolderIsNamed() {
    startOnSourceFolder();
    // A file that does exist, so the message must differ from the one for a missing folder.
    const QString file = source + "notes.txt";
    QFile(file).open(QIODevice::WriteOnly);
    h.type("txtSourceDir", file);

    h.click("start");

    QCOMPARE(h.messages.shown.size(), std::size_t{1});
    QCOMPARE(h.messages.shown.front().text,
             QStringLiteral("Create Batch failed; nothing was written."));
    QCOMPARE(h.messages.shown.front().details, file + " is not a folder.");
}

void CreateBatchWindowTest::manyWarningsAreCounted() {
    startOnSourceFolder();
    // Makes empty00 to empty14, folders without granules that bring one warning each.
    for (int i = 0; i < 15; ++i) {
        QVERIFY(
            QDir(temp->path()).mkpath(QStringLiteral("empty%1").arg(i, 2, 10, QLatin1Char('0'))));
    }
    runAndExpectDone();
    const QString details = h.messages.shown.front().details;
    // 15 folders and 2 warnings about MRT make 17. Ten are written out, and the last line counts
    // the other 7.
    QCOMPARE(details.count(QStringLiteral("\nWarning: ")), 10);
    QVERIFY2(details.endsWith(QStringLiteral("\n... and %1 more warnings.")
                                  .arg(15 + 2 /* MRT programs and data */ - 10)),
             qPrintable(details));
}

void CreateBatchWindowTest::engineList_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("chosen"); // empty: left as the start shows it
    QTest::addColumn<QString>("shown");
    // Looked at only where `chosen` is set, so the rows that leave the list alone keep it empty.
    QTest::addColumn<QString>("write"); // what choosing stores

    QTest::newRow("nothing stored: MRT") << ""
                                         << ""
                                         << "MRT"
                                         << "";
    QTest::newRow("unknown stored: MRT, with a warning") << "ogr"
                                                         << ""
                                                         << "MRT"
                                                         << "";
    QTest::newRow("stored gdal: GDAL") << "gdal"
                                       << ""
                                       << "GDAL"
                                       << "";
    QTest::newRow("choosing GDAL") << "mrt"
                                   << "GDAL"
                                   << "GDAL"
                                   << "gdal";
    QTest::newRow("choosing MRT") << "gdal"
                                  << "MRT"
                                  << "MRT"
                                  << "mrt";
}

void CreateBatchWindowTest::engineList() {
    QFETCH(QString, stored);
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    QFETCH(QString, write);

    const TwoLayerReader reader;
    MainWindow& window = stored.isEmpty()
                             ? startOnSourceFolderAsStored()
                             : startOnSourceFolderAsStored({{keys::Engine, stored.toStdString()}});
    window.setGranuleReader(&reader);
    if (!chosen.isEmpty()) {
        h.store.clearLog();
        // From the keyboard, as a user tabbing to the list does.
        auto* list = h.find<QComboBox>("cmbEngine");
        list->setFocus();
        // One key press moves one entry. GDAL comes right after MRT, so Down leads from a stored
        // "mrt" to GDAL, and Up from a stored "gdal" back to MRT.
        QTest::keyClick(list, chosen == QStringLiteral("GDAL") ? Qt::Key_Down : Qt::Key_Up);
        QCOMPARE(h.log(), QStringList{"write Keys/Engine=" + write});
    }
    // The texts below are quoted for a POSIX shell, with single quotes, so the dialect is fixed
    // here.
    h.choose("cmbScript", QStringLiteral("POSIX shell"));
    QCOMPARE(h.find<QComboBox>("cmbEngine")->currentText(), shown);

    runAndExpectDone();
    const bool warned = h.messages.shown.front().details.contains(
        QStringLiteral("The stored engine \"ogr\" is neither mrt, gdal nor gdalwarp"));
    QCOMPARE(warned, stored == QStringLiteral("ogr"));
    const QString script = read(QStringLiteral("!process-modis.sh"));
    const bool gdal = shown == QStringLiteral("GDAL");
    // Comparing with `gdal` checks both cases: the call must be there for GDAL and must be missing
    // for MRT.
    QCOMPARE(
        script.contains(QStringLiteral(
            "quarvel-warp -overwrite -of GTiff -co TILED=YES -co COMPRESS=DEFLATE -co PREDICTOR=2 "
            "-r near -et 0.001 -t_srs '+proj=aea ")),
        gdal);
    // The layer keeps its space in the quoted input name, while the output file gets an
    // underscore: "fire mask" becomes A1_res.fire_mask.tif.
    QCOMPARE(script.contains(QStringLiteral(" A1.hdf 'MOD_Grid:fire mask=A1_res.fire_mask.tif'")),
             gdal);
    // Parameter files belong to the MRT engine; a GDAL run has its values in the script itself.
    QCOMPARE(QFile::exists(temp->path() + "/2009-001/A1.prm"), !gdal);
}

void CreateBatchWindowTest::gdalWithoutReaderSaysWhatItNeeds() {
    // No reader is set and the granules are empty files, so there is nothing to take layer names
    // from.
    startOnSourceFolder({{keys::Engine, "gdal"}});
    h.click("start");
    QCOMPARE(h.messages.shown.size(), std::size_t{1});
    const ShownMessage& message = h.messages.shown.front();
    QVERIFY(message.error);
    QVERIFY2(message.details.startsWith(QStringLiteral(
                 "GDAL needs the layer names of the folder's granules, but its first granule "
                 "could not be read (no granule of it was read)")),
             qPrintable(message.details));
    // Without layer names the run stops before the script is written.
    QVERIFY(!QFile::exists(source + "!process-modis.bat"));
}

// Without the GDAL library's reader the window reads the layers through gdalinfo, as the
// command line does, where the GDAL folder holds it.
void CreateBatchWindowTest::gdalWithoutLibraryReadsThroughGdalinfo_data() {
    QTest::addColumn<bool>("withGdalinfo");
    QTest::addColumn<QString>("shown");
    QTest::newRow("gdalinfo in the GDAL folder: the layers it lists")
        << true << QStringLiteral("Done!");
    QTest::newRow("no gdalinfo in the GDAL folder: no layers")
        << false << QStringLiteral("Create Batch failed; the files written so far stay.");
}

void CreateBatchWindowTest::gdalWithoutLibraryReadsThroughGdalinfo() {
    QFETCH(bool, withGdalinfo);
    QFETCH(QString, shown);
    startOnSourceFolder({{keys::Engine, "gdal"}});
    // The macro must be a string literal set by the build. The other row names the temporary
    // folder, which exists but holds no gdalinfo.
    h.type("txtGdalDir", withGdalinfo ? QStringLiteral(GDAL_STANDIN_DIR) : temp->path());
    h.click("start");
    QCOMPARE(h.messages.shown.size(), std::size_t{1});
    const ShownMessage& message = h.messages.shown.front();
    QCOMPARE(message.text, shown);
    // In the failing row there may be no script to read. `read` then gives its marker text, which
    // lacks the layer, as that row expects.
    const QString script = read(QStringLiteral("!process-modis.bat"));
    // The stand-in's first layer, of the pattern "1 1" of MOD14.
    QCOMPARE(script.contains(QStringLiteral(
                 " A1.hdf \"MOD_Grid_Standin:sur_refl_b01=A1_res.sur_refl_b01.tif\"")),
             withGdalinfo);
    if (!withGdalinfo) {
        QVERIFY2(message.details.startsWith(QStringLiteral(
                     "GDAL needs the layer names of the folder's granules, but its first "
                     "granule could not be read (no granule of it was read)")),
                 qPrintable(message.details));
    }
}

void CreateBatchWindowTest::windowStaysResponsiveWhileTheGranulesAreRead() {
    HeldReader reader;
    MainWindow& window = startOnSourceFolder();
    window.setGranuleReader(&reader);
    // Ticks of the event loop while the run waits for the reader; the reader is let go once
    // enough have passed with the window shut to input, and a close asked meanwhile.
    int busyTicks = 0;
    QTimer timer;
    // Fires only if the run lets the event loop turn while a read is held. A run that blocked the
    // window would leave `busyTicks` at 0 until the reader gives up by itself.
    connect(&timer, &QTimer::timeout, this, [&] {
        // Both conditions are needed: a read has begun, and the window is shut to input.
        if (reader.reads > 0 && !window.isEnabled()) {
            // Compared with `==` so that this happens once, though later ticks still count. The
            // close is asked before the release, so it surely arrives while the run is busy.
            if (++busyTicks == 5) {
                window.close();
                reader.released = true;
            }
        }
    });
    timer.start(10);
    // Comes back only when the run is over, so the ticks are counted during this call.
    runAndExpectDone();
    timer.stop();
    QVERIFY2(busyTicks >= 5, qPrintable(QString::number(busyTicks)));
    // Both granules were read, and the run waited for the reads before it wrote.
    QVERIFY(reader.reads >= 2);
    QVERIFY(QFile::exists(source + "!process-modis.bat"));
    // The window takes input again after the run, and the close asked for during it was not
    // carried out.
    QVERIFY(window.isEnabled());
    QVERIFY(window.isVisible());
}

// Provides `main`, which creates the application and runs the private slots. The generated moc
// file is included after it because the class with `Q_OBJECT` is declared in a source file, not in
// a header.
QTEST_MAIN(CreateBatchWindowTest)
#include "CreateBatchWindowTest.moc"
