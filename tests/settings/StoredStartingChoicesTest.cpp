/*
 * Checks how values kept in a settings store become the starting choices of a run, and how
 * command-line options then replace them field by field. The tests of single fields fill a
 * MemorySettingsStore, pass it to StartingChoicesFrom and mostly lay parsed options over the
 * result with ApplyOptions. The tests of whole runs prepare an INI file on disk instead, then call
 * RunCommandLine or start the built program and read what it wrote. Each _data slot fills the
 * table for the test of the same name, which Qt Test runs once per row, between init and cleanup.
 */
#include "settings/StoredStartingChoices.h"
#include "SettingsTestSupport.h"
#include "app/CommandLine.h"
#include "core/Defaults.h"
#include "core/engine/Engines.h"
#include "settings/MemorySettingsStore.h"
#include "settings/QtSettingsStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace quarvel;
using quarvel::testing::Q;
using quarvel::testing::ReadAll;

namespace {

// The line of `text` that starts with `start`, without its line end.
QString LineStartingWith(const QByteArray& text, const QString& start) {
    // Splitting at '\n' and dropping '\r' lets one expected text match files with either line end.
    // The first matching line wins.
    for (const QByteArray& line : text.split('\n')) {
        const QString decoded = QString::fromUtf8(line).remove(QLatin1Char('\r'));
        if (decoded.startsWith(start)) {
            return decoded;
        }
    }
    // A miss returns a readable sentence rather than an empty string, so the failing QCOMPARE
    // shows which start was looked for.
    return QStringLiteral("<no line starting with \"%1\">").arg(start);
}

// Builds the expected parameter line of 15 numbers, with the parallels third and fourth, the
// central meridian fifth and the false easting seventh. The arguments follow that line, not the
// stored order, which puts the meridian first: stored "100;30;60;0" is passed as ("30", "60",
// "100", "0") and gives "  0.0 0.0 30 60 100 0.0 0 0.0" and so on.
QString AlbersLine(const QString& sp1, const QString& sp2, const QString& cm, const QString& fe) {
    return QStringLiteral("  0.0 0.0 %1 %2 %3 0.0 %4 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )")
        .arg(sp1, sp2, cm, fe);
}

// GranuleBase is the name expected for the parameter file: the granule's name without ".hdf" and
// with the tile in capitals. The case matters where the file system tells "h10v05" from "H10V05".
const char* const Granule = "MOD14A1.A2009001.h10v05.005.hdf";
const char* const GranuleBase = "MOD14A1.A2009001.H10V05.005";
// Sixteen ones, one per band, to agree with the count of 16 that the rows for MOD14A1 expect.
const QString FullMod14A1 = QStringLiteral("1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1");

} // namespace

// Each row works in a temporary folder of its own, so no file written by one row can be seen by
// the next. Qt Test finds the tests through the private slots, so a new test must be declared
// there, and its table must bear the test's name plus "_data".
class StoredStartingChoicesTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every row, but after the _data slot, so a table cannot use dir_ or ini_.
    void init();
    void cleanup();

    void startingChoicesFrom_data();
    void startingChoicesFrom();
    void projectionChoicesFromTheStoreAndOptionsOverThem();
    void scriptTypeStoredOrPlatformsAndOptionWins_data();
    void scriptTypeStoredOrPlatformsAndOptionWins();
    void engineStoredOrMrtAndOptionWins_data();
    void engineStoredOrMrtAndOptionWins();
    void qualityStoredAndOptionsWin_data();
    void qualityStoredAndOptionsWin();
    void granuleChoiceStoredAndOptionsWin();
    void fromSettings_data();
    void fromSettings();
    void unusableSettingsFileIsAUsageError_data();
    void unusableSettingsFileIsAUsageError();
    void builtProgramReadsTheStoreAndLeavesItAlone_data();
    void builtProgramReadsTheStoreAndLeavesItAlone();

private:
    // A source folder with one subfolder "a" holding one granule, and an INI file that names
    // it, written as the window would have left it.
    void MakeStoredRun(const QString& iniPath);
    // Ends with a slash, so callers append "a" directly. It dereferences dir_ and is therefore
    // valid only between init and cleanup.
    QString SourceDir() const { return dir_->path() + "/src/"; }

    // Held by pointer so that init can replace it for each row; destroying the object removes the
    // folder with its contents.
    std::unique_ptr<QTemporaryDir> dir_;
    // Only a path: no file exists there until MakeStoredRun writes it.
    QString ini_;
};

void StoredStartingChoicesTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // A failed check in init keeps Qt Test from running the row, so the tests can rely on a usable
    // folder.
    QVERIFY(dir_->isValid());
    ini_ = dir_->filePath("stored.ini");
}

void StoredStartingChoicesTest::cleanup() {
    dir_.reset();
}

void StoredStartingChoicesTest::MakeStoredRun(const QString& iniPath) {
    // The same granule goes below "src" and "other", so the row that replaces the stored source
    // folder also finds one to process.
    for (const QString& folder : {SourceDir() + "a", dir_->path() + "/other/a"}) {
        QVERIFY(QDir().mkpath(folder));
        QFile granule(folder + "/" + Granule);
        // Opening for writing is enough to create the file; it stays empty, since these tests look
        // at the scripts and parameters made for it and not at its data.
        QVERIFY(granule.open(QIODevice::WriteOnly));
    }
    // The store is local, so it is gone before a caller reads the INI file back as the state
    // before the run.
    QtSettingsStore store(iniPath.toStdString());
    store.write(keys::SourceDir, SourceDir().toStdString());
    store.write(keys::Resample, "C:\\MRT\\bin\\");
    store.write(keys::MODType, "MOD14A1");
    // Deliberately shorter than the 16 ones that MOD14A1 has by default, so an output with "1 0 1"
    // proves that the stored pattern was used.
    store.write(keys::Bands, "1 0 1");
    // The parts are north, east, south and west, so the upper left corner of this area is north 60
    // and west 30.
    store.write(keys::Subset, "60;40;50;30");
    // The parts are the central meridian, the two standard parallels and the false easting.
    store.write(keys::AlbersParams, "100;30;60;0");
    // Stored explicitly because the platform's own script type would apply otherwise, and
    // fromSettings looks for a .bat file on every platform.
    store.write(keys::ScriptType, "batch");
}

void StoredStartingChoicesTest::startingChoicesFrom_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("bands");
    QTest::addColumn<QString>("subset");
    QTest::addColumn<QString>("albers");
    QTest::addColumn<QString>("expectedBands");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<QStringList>("expectedAoi");    // north, east, south, west
    QTest::addColumn<QStringList>("expectedAlbers"); // CM, SP1, SP2, FE

    // What the area fields hold when the store has no text for them.
    const QStringList noAoi{"0", "0", "0", "0"};
    const QStringList initialAlbers{"45", "52", "64", "8500000"};

    // An empty stored text counts as none at all: the Albers fields show their initial values and
    // do not become blank.
    QTest::newRow("empty store gives the initial texts") << ""
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << "" << 0 << noAoi << initialAlbers;
    // The count of 16 comes from the product, not from the three entries of the pattern, which is
    // kept as stored.
    QTest::newRow("stored pattern stays with the stored product")
        << "MOD14A1"
        << "1 0 1"
        << ""
        << ""
        << "1 0 1" << 16 << noAoi << initialAlbers;
    QTest::newRow("stored product's default fills an empty pattern")
        << "MOD14A1"
        << ""
        << ""
        << "" << FullMod14A1 << 16 << noAoi << initialAlbers;
    // A product without a list entry has no band count, hence 0, but that must not cost the user
    // the stored pattern.
    QTest::newRow("product with no list entry keeps the stored pattern")
        << "MOD13A2"
        << "1 0 1"
        << ""
        << ""
        << "1 0 1" << 0 << noAoi << initialAlbers;
    // The name is matched with its letter case, so "mod14a1" finds no entry and the count is 0.
    // The odd blanks in the pattern must come through unchanged.
    QTest::newRow("product in other letter case keeps the stored pattern")
        << "mod14a1"
        << " 1  0 "
        << ""
        << ""
        << " 1  0 " << 0 << noAoi << initialAlbers;
    // The empty third part of "100;30;;0" is a value in its own right: the second parallel becomes
    // blank and does not fall back to 64.
    QTest::newRow("stored area and Albers parameters fill the dialogs")
        << ""
        << ""
        << "60;40;50;30"
        << "100;30;;0"
        << "" << 0 << QStringList{"60", "40", "50", "30"} << QStringList{"100", "30", "", "0"};
    // Parts are assigned from the left and the rest keep their initial texts: "10;20" sets north
    // and east and leaves south and west at "0", while "100" replaces just the meridian's 45.
    QTest::newRow("fewer than four parts keep the initial texts")
        << ""
        << ""
        << "10;20"
        << "100"
        << "" << 0 << QStringList{"10", "20", "0", "0"}
        << QStringList{"100", "52", "64", "8500000"};
    QTest::newRow("surplus parts dropped")
        << ""
        << ""
        << "1;2;3;4;5"
        << "1;2;3;4;5"
        << "" << 0 << QStringList{"1", "2", "3", "4"} << QStringList{"1", "2", "3", "4"};
}

// The window's choice of granules reaches --from-settings; options given win field by field.
void StoredStartingChoicesTest::granuleChoiceStoredAndOptionsWin() {
    // Flags are stored as "1". The five keys cover every field of the choice that this test reads.
    const MemorySettingsStore store{{keys::GroupByDate, "1"},
                                    {keys::FromDate, "2009-01-01"},
                                    {keys::ToDate, "2009-03-31"},
                                    {keys::Tiles, "h20v02"},
                                    {keys::TilesFromArea, "1"}};
    const GranuleChoice stored = StartingChoicesFrom(store).granules;
    QVERIFY(stored.groupByDate && stored.tilesFromArea);
    QCOMPARE(Q(stored.from + " " + stored.to + " " + stored.tiles),
             QStringLiteral("2009-01-01 2009-03-31 h20v02"));
    // Only the end date is given as an option, so the stored start date must survive beside the
    // new end date.
    const RunSettings start =
        ApplyOptions(ParseCommandLine({"--to", "2009-02-28"}), StartingChoicesFrom(store));
    QCOMPARE(Q(start.granules.from + " " + start.granules.to),
             QStringLiteral("2009-01-01 2009-02-28"));
    // An empty store must leave grouping off, so the true value above can only have come from the
    // stored "1".
    QVERIFY(!StartingChoicesFrom(MemorySettingsStore{}).granules.groupByDate);
}

void StoredStartingChoicesTest::startingChoicesFrom() {
    QFETCH(QString, product);
    QFETCH(QString, bands);
    QFETCH(QString, subset);
    QFETCH(QString, albers);
    QFETCH(QString, expectedBands);
    QFETCH(int, expectedCount);
    QFETCH(QStringList, expectedAoi);
    QFETCH(QStringList, expectedAlbers);

    // All six keys are written in every row, so an empty column means a stored empty text here and
    // not a missing key.
    const MemorySettingsStore store{
        {keys::SourceDir, "D:\\modis\\"},       {keys::Resample, "C:\\MRT\\bin\\"},
        {keys::MODType, product.toStdString()}, {keys::Bands, bands.toStdString()},
        {keys::Subset, subset.toStdString()},   {keys::AlbersParams, albers.toStdString()}};
    const RunSettings in = StartingChoicesFrom(store);

    QCOMPARE(Q(in.sourceFolder), QStringLiteral("D:\\modis\\"));
    QCOMPARE(Q(in.mrtFolder), QStringLiteral("C:\\MRT\\bin\\"));
    QCOMPARE(Q(in.bandPattern), expectedBands);
    // The cast gives both sides the type int, as QCOMPARE wants equal types; the enums below are
    // cast likewise.
    QCOMPARE(int(in.productBandCount), expectedCount);
    const AreaOfInterest& aoi = in.areaOfInterest;
    // The outer parentheses keep the preprocessor from taking the commas inside the braces as
    // separators of macro arguments.
    QCOMPARE((QStringList{Q(aoi.north), Q(aoi.east), Q(aoi.south), Q(aoi.west)}), expectedAoi);
    const AlbersParameters& a = in.albers;
    QCOMPARE((QStringList{Q(a.centralMeridian), Q(a.standardParallel1), Q(a.standardParallel2),
                          Q(a.falseEasting)}),
             expectedAlbers);
    // The window's starting state for everything the store does not hold.
    QCOMPARE(int(in.projection), int(Projection::Albers));
    QCOMPARE(Q(in.pixelSize), QStringLiteral("250"));
    QVERIFY(!in.mosaic);
    QVERIFY(in.removeIntermediates);
    // Loading must not change the store. rfind with position 0 matches only at the start of an
    // entry, so a logged operation other than a read fails the test and is printed.
    for (const std::string& entry : store.log()) {
        QVERIFY2(entry.rfind("read ", 0) == 0, entry.c_str());
    }
}

void StoredStartingChoicesTest::scriptTypeStoredOrPlatformsAndOptionWins_data() {
    QTest::addColumn<QString>("stored"); // null: nothing stored
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("expected");
    const int batch = int(ScriptType::WindowsBatch);
    const int shell = int(ScriptType::PosixShell);
    // A default QString is null, which the test tells apart from a stored text. The expected value
    // is NativeScriptType, so the row holds on whichever platform the test is built.
    QTest::newRow("nothing stored: the platform's")
        << QString() << QStringList{} << int(NativeScriptType);
    QTest::newRow("stored sh") << "sh" << QStringList{} << shell;
    QTest::newRow("stored batch") << "batch" << QStringList{} << batch;
    QTest::newRow("option over stored sh") << "sh" << QStringList{"--script", "batch"} << batch;
    QTest::newRow("option over stored batch") << "batch" << QStringList{"--script", "sh"} << shell;
    QTest::newRow("option over nothing stored")
        << QString() << QStringList{"--script", "batch"} << batch;
}

void StoredStartingChoicesTest::scriptTypeStoredOrPlatformsAndOptionWins() {
    QFETCH(QString, stored);
    QFETCH(QStringList, options);
    QFETCH(int, expected);
    MemorySettingsStore store;
    // Writing the null text would store an empty value under the key, which is a different case
    // from a key that is absent.
    if (!stored.isNull()) {
        store.write(keys::ScriptType, stored.toStdString());
    }
    std::vector<std::string> args;
    for (const QString& option : options) {
        args.push_back(option.toStdString());
    }
    // The stored choices are the base and the options the upper layer: "sh" stored with "--script
    // batch" given ends as WindowsBatch.
    const RunSettings start = ApplyOptions(ParseCommandLine(args), StartingChoicesFrom(store));
    QCOMPARE(int(start.scriptType), expected);
}

void StoredStartingChoicesTest::engineStoredOrMrtAndOptionWins_data() {
    QTest::addColumn<QString>("stored"); // null: nothing stored
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected"); // the engine's key
    const QString mrt = QStringLiteral("mrt");
    const QString gdal = QStringLiteral("gdal");
    QTest::newRow("nothing stored: MRT") << QString() << QStringList{} << mrt;
    QTest::newRow("stored gdal") << "gdal" << QStringList{} << gdal;
    QTest::newRow("option over stored gdal") << "gdal" << QStringList{"--engine", "mrt"} << mrt;
    // Gives the option and its value as one argument, where the row before uses two, so both
    // spellings are covered.
    QTest::newRow("option over nothing stored")
        << QString() << QStringList{"--engine=gdal"} << gdal;
}

void StoredStartingChoicesTest::engineStoredOrMrtAndOptionWins() {
    QFETCH(QString, stored);
    QFETCH(QStringList, options);
    QFETCH(QString, expected);
    MemorySettingsStore store;
    if (!stored.isNull()) {
        store.write(keys::Engine, stored.toStdString());
    }
    std::vector<std::string> args;
    for (const QString& option : options) {
        args.push_back(option.toStdString());
    }
    const RunSettings start = ApplyOptions(ParseCommandLine(args), StartingChoicesFrom(store));
    // The engine is dereferenced in every row, so even an empty store has to yield one; the first
    // row expects it to be "mrt".
    QCOMPARE(std::string(start.engine->key()), expected.toStdString());
}

void StoredStartingChoicesTest::qualityStoredAndOptionsWin_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("quality");
    QTest::addColumn<QString>("indices");
    QTest::newRow("stored") << QStringList{} << "0-1=0,2-5<=2"
                            << "ndvi";
    // Replaces two of the three stored quality values and leaves the physical flag alone.
    QTest::newRow("options over stored")
        << QStringList{"--quality", "good", "--index", "evi,ndwi"} << "good"
        << "evi,ndwi";
}

void StoredStartingChoicesTest::qualityStoredAndOptionsWin() {
    QFETCH(QStringList, options);
    QFETCH(QString, quality);
    QFETCH(QString, indices);
    MemorySettingsStore store;
    // The same three values are stored for both rows; only the options differ.
    store.write(keys::QualityMask, "0-1=0,2-5<=2");
    store.write(keys::QualityPhysical, "1");
    store.write(keys::QualityIndices, "ndvi");
    std::vector<std::string> args;
    for (const QString& option : options) {
        args.push_back(option.toStdString());
    }
    const RunSettings start = ApplyOptions(ParseCommandLine(args), StartingChoicesFrom(store));
    QCOMPARE(QString::fromStdString(start.quality.quality), quality);
    // Holds in both rows: no option names this flag, so the stored "1" must outlast the
    // replacement of its neighbours.
    QVERIFY(start.quality.physical);
    QCOMPARE(QString::fromStdString(start.quality.indices), indices);
}

void StoredStartingChoicesTest::fromSettings_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("folder"); // below the temporary folder
    QTest::addColumn<QString>("mrt");
    QTest::addColumn<QString>("spectralSubset");
    QTest::addColumn<QString>("albersLine");
    QTest::addColumn<QString>("upperLeft");

    // Made from the stored area "60;40;50;30": its first part, north, and its last, west.
    const QString storedUpperLeft = "SPATIAL_SUBSET_UL_CORNER = ( 60 30 )";

    QTest::newRow("stored choices as the window shows them")
        << QStringList{} << "src"
        << "C:\\MRT\\bin\\"
        << "SPECTRAL_SUBSET = (1 0 1)" << AlbersLine("30", "60", "100", "0") << storedUpperLeft;
    // Each option replaces one value and leaves its neighbours: the meridian goes from 100 to 7
    // while 30, 60 and 0 stay, and the corner's north goes from 60 to 70 while its west stays 30.
    QTest::newRow("options win over the stored choices")
        << QStringList{"--bands", "1 0", "--central-meridian", "7", "--mrt", "E:\\mrt\\",
                       "--north", "70"}
        << "src"
        << "E:\\mrt\\"
        << "SPECTRAL_SUBSET = (1 0)" << AlbersLine("30", "60", "7", "0")
        << "SPATIAL_SUBSET_UL_CORNER = ( 70 30 )";
    // Naming a product replaces the stored pattern "1 0 1" by that product's default, "1 1"; the
    // other stored values stay.
    QTest::newRow("product option applies its default over the stored one")
        << QStringList{"--product", "MOD14"} << "src"
        << "C:\\MRT\\bin\\"
        << "SPECTRAL_SUBSET = (1 1)" << AlbersLine("30", "60", "100", "0") << storedUpperLeft;
    // "OTHER" is a mark that the test turns into a path, because the temporary folder does not
    // exist yet when the table is filled.
    QTest::newRow("source option replaces the stored folder")
        << QStringList{"--source", "OTHER"} << "other"
        << "C:\\MRT\\bin\\"
        << "SPECTRAL_SUBSET = (1 0 1)" << AlbersLine("30", "60", "100", "0") << storedUpperLeft;
}

void StoredStartingChoicesTest::fromSettings() {
    QFETCH(QStringList, options);
    QFETCH(QString, folder);
    QFETCH(QString, mrt);
    QFETCH(QString, spectralSubset);
    QFETCH(QString, albersLine);
    QFETCH(QString, upperLeft);

    MakeStoredRun(ini_);
    // Kept as bytes, so the comparison at the end also notices a rewrite that only changes the
    // order or layout of the INI file.
    const QByteArray storedBefore = ReadAll(ini_);
    // The options of the row come after these three arguments, as a user would add them to a
    // stored run.
    std::vector<std::string> args{"--from-settings", "--settings-file", ini_.toStdString()};
    for (const QString& option : options) {
        args.push_back(option == "OTHER" ? (dir_->path() + "/other/").toStdString()
                                         : option.toStdString());
    }
    std::ostringstream out;
    std::ostringstream err;
    // The loader is handed in as a function, and the two streams catch what the program would
    // print, so the run needs no process of its own.
    const int code = RunCommandLine(args, out, err, LoadStoredStartingChoices);
    QVERIFY2(code == 0, err.str().c_str());
    QVERIFY2(Q(out.str()).startsWith("Done!\n"), out.str().c_str());

    const QString source = dir_->path() + "/" + folder + "/";
    // This is the path as the batch script spells it, with a backslash before the file name. The
    // file itself is read with a slash, since a backslash does not separate folders on every
    // platform.
    const QString prm = source + "a\\" + GranuleBase + ".prm";
    const QByteArray parameters = ReadAll(source + "a/" + GranuleBase + ".prm");
    QCOMPARE(LineStartingWith(parameters, "SPECTRAL_SUBSET"), spectralSubset);
    // The Albers numbers have no keyword before them, so their line is found by its two blanks and
    // first number.
    QCOMPARE(LineStartingWith(parameters, "  0.0"), albersLine);
    QCOMPARE(LineStartingWith(parameters, "SPATIAL_SUBSET_UL"), upperLeft);
    // The command is found by the MRT folder it starts with, so a wrong folder shows up as a
    // missing line.
    QCOMPARE(LineStartingWith(ReadAll(source + "!process-modis.bat"), mrt),
             mrt + "resample -p " + prm + " -g " + source + "resample.log");
    QCOMPARE(ReadAll(ini_), storedBefore);
}

void StoredStartingChoicesTest::unusableSettingsFileIsAUsageError_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: nothing made under that name
    QTest::addColumn<QString>("error");

    // The "%1" in each message stands for the path, which is known only once the row runs.
    QTest::newRow("missing file") << "absent.ini" << QByteArray()
                                  << "settings file \"%1\" does not exist";
    // The content "/" asks the test for a folder under that name.
    QTest::newRow("folder in place of the file")
        << "folder.ini" << QByteArray("/") << "settings file \"%1\" is not a file";
    // The section header lacks its closing bracket, so the file exists and opens but is not valid
    // INI text.
    QTest::newRow("malformed file") << "broken.ini" << QByteArray("[Keys\nBands=1\n")
                                    << "stored settings in \"%1\" cannot be read";
}

void StoredStartingChoicesTest::unusableSettingsFileIsAUsageError() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    const QString path = dir_->filePath(name);
    if (content == "/") {
        QVERIFY(QDir().mkpath(path));
    } else if (!content.isEmpty()) {
        // The file object ends with this block, which closes it and puts its content on disk
        // before the run reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCommandLine({"--from-settings", "--settings-file", path.toStdString()}, out,
                                    err, LoadStoredStartingChoices);
    // These errors end with code 2, where a successful run returns 0.
    QCOMPARE(code, 2);
    // Only the first line is compared, so further text after the message does not matter.
    QCOMPARE(Q(err.str()).section('\n', 0, 0), "quarvel-batch: " + error.arg(path));
    // For "absent.ini" this demands that the failed run has not created the file; for the other
    // rows, that it has not removed what was there.
    QCOMPARE(QFileInfo::exists(path), !content.isEmpty());
}

void StoredStartingChoicesTest::builtProgramReadsTheStoreAndLeavesItAlone_data() {
    QTest::addColumn<bool>("userStore");
    QTest::newRow("settings file option") << false;
    QTest::newRow("user's store in the configuration folder") << true;
}

void StoredStartingChoicesTest::builtProgramReadsTheStoreAndLeavesItAlone() {
    QFETCH(bool, userStore);
    // The program's user store is redirected into the temporary folder, whichever is read.
    const QString configHome = dir_->path() + "/config";
    // With the user's store the INI file lies where the program looks for it by itself, below the
    // redirected configuration folder; otherwise it is named by an option.
    const QString ini = userStore ? configHome + "/Quarvel/Quarvel.ini" : ini_;
    MakeStoredRun(ini);
    const QByteArray storedBefore = ReadAll(ini);

    QProcess program;
    // Starts from a copy of the test's own environment, so the program still finds whatever it
    // needs there, and changes one variable. It has to be set before start, as a running process
    // does not see later changes.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", configHome);
    program.setProcessEnvironment(environment);
    QStringList args{"--from-settings"};
    if (!userStore) {
        args << "--settings-file" << ini;
    }
    program.start(QUARVEL_BATCH_PATH, args);
    // Waits at most 60000 ms, a minute; a program that cannot start or does not end in time fails
    // here.
    QVERIFY(program.waitForFinished(60000));
    // Read before the exit code is checked, so a failure shows the program's own message.
    const QByteArray errors = program.readAllStandardError();
    QVERIFY2(program.exitCode() == 0, errors.constData());
    QVERIFY(program.readAllStandardOutput().startsWith("Done!\n"));
    // The stored "1 0 1" in the parameter file proves that the intended store was read, as the
    // product's default would give 16 ones.
    QCOMPARE(
        LineStartingWith(ReadAll(SourceDir() + "a/" + GranuleBase + ".prm"), "SPECTRAL_SUBSET"),
        "SPECTRAL_SUBSET = (1 0 1)");
    QCOMPARE(ReadAll(ini), storedBefore);
}

void StoredStartingChoicesTest::projectionChoicesFromTheStoreAndOptionsOverThem() {
    // Stores words for the enums and plain texts for the numbers, including a negative zone.
    const MemorySettingsStore store{{keys::Resampling, "cubic"},  {keys::Datum, "nad27"},
                                    {keys::UtmZone, "-23"},       {keys::LatitudeOfOrigin, "52"},
                                    {keys::FalseNorthing, "100"}, {keys::LatitudeOfTrueScale, "70"},
                                    {keys::Crs, "EPSG:3035"}};
    std::vector<std::string> warnings;
    const RunSettings in = StartingChoicesFrom(store, &warnings);
    QCOMPARE(int(in.resampling), int(Resampling::Cubic));
    QCOMPARE(int(in.datum), int(Datum::Nad27));
    const ProjectionParameters& p = in.projectionParameters;
    QCOMPARE((QStringList{Q(p.latitudeOfOrigin), Q(p.falseNorthing), Q(p.utmZone),
                          Q(p.latitudeOfTrueScale), Q(p.crs)}),
             (QStringList{"52", "100", "-23", "70", "EPSG:3035"}));
    // Every stored word above is a known one, so loading them must stay silent.
    QVERIFY(warnings.empty());

    // Two options are given: the zone goes from "-23" to "33" and the resampling from cubic to
    // bilinear, while the datum keeps its stored value.
    const std::vector<std::string> args = {"--resampling", "bilinear", "--utm-zone", "33"};
    const RunSettings start = ApplyOptions(ParseCommandLine(args), in);
    QCOMPARE(int(start.resampling), int(Resampling::Bilinear));
    QCOMPARE(Q(start.projectionParameters.utmZone), QStringLiteral("33"));
    QCOMPARE(int(start.datum), int(Datum::Nad27));

    // A stored word of no list is the list's first, with a warning.
    const MemorySettingsStore odd{{keys::Datum, "ed50"}};
    // Emptied first, so the count below belongs to this one load.
    warnings.clear();
    QCOMPARE(int(StartingChoicesFrom(odd, &warnings).datum), int(Datum::Wgs84));
    QCOMPARE(int(warnings.size()), 1);
}

// Runs the tests with a QCoreApplication, which needs no display. The moc output is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(StoredStartingChoicesTest)
#include "StoredStartingChoicesTest.moc"
