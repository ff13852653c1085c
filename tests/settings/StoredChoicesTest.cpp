/*
 * Exercises the functions that save the user's choices and bring them back, against an in-memory
 * store whose log lists reads and writes in order. Values a store is constructed with do not show
 * in that log, so a test can compare it with the exact calls it expects. A test with a companion
 * ending in _data runs once per row of that companion. Stores are local to each run, so no row
 * depends on an earlier one.
 */
#include "settings/StoredChoices.h"
#include "SettingsTestSupport.h"
#include "core/Defaults.h"
#include "core/ProductTypes.h"
#include "core/engine/Engines.h"
#include "settings/MemorySettingsStore.h"

#include <QStringList>
#include <QTest>

#include <string>
#include <vector>

using namespace quarvel;
using quarvel::testing::Q;

namespace {

// Brings texts into the list type the expectations use; for two QStringLists QCOMPARE reports the
// index of the first difference.
QStringList ToList(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts) {
        list << QString::fromStdString(text);
    }
    return list;
}

QStringList ToList(const FourFields& fields) {
    return ToList(std::vector<std::string>(fields.begin(), fields.end()));
}

// The list must have at least four entries, because at() may not be called past the end. Entries
// after the fourth would be ignored.
FourFields ToFields(const QStringList& list) {
    return {list.at(0).toStdString(), list.at(1).toStdString(), list.at(2).toStdString(),
            list.at(3).toStdString()};
}

const QString FullMod13Q1 = QStringLiteral("1 1 1 1 1 1 1 1 1 1 1 1");
const QString FullMod09A1 = QStringLiteral("1 1 1 1 1 1 1 1 1 1 1 1 1");
// Eight digits that stand in the pattern box before a restore. No row of restoreMainChoices
// expects this text afterwards, so a box that was left untouched fails the comparison.
const QString Designed = QStringLiteral("1 1 1 1 1 1 1 1");

} // namespace

// Qt Test runs the private slots in the order they are declared and pairs a slot with its _data
// companion by name alone. Renaming one without the other leaves the test without its rows, and
// QFETCH then finds no data.
class StoredChoicesTest : public QObject {
    Q_OBJECT

private slots:
    void splitFourFields_data();
    void splitFourFields();
    void joinFourFields_data();
    void joinFourFields();
    void fourFieldKeysRoundTrip_data();
    void fourFieldKeysRoundTrip();
    void loadFourFieldsLeavesFieldsWhenNothingStored();

    void changeProduct_data();
    void changeProduct();

    void restoreMainChoices_data();
    void restoreMainChoices();
    void firstStartWritesNothing();
    void chosenProductComesBackAtNextStart();

    void storeBandsKeepsBlanks();
    void storeMrtProgram_data();
    void storeMrtProgram();
    void cancelledMrtDialogStoresNothing();
    void storeSourceDir_data();
    void storeSourceDir();
    void scriptType_data();
    void scriptType();
    void engine_data();
    void engine();
};

void StoredChoicesTest::splitFourFields_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");

    // The fields start as "a", "b", "c", "d" so that a field left alone shows.
    QTest::newRow("four plain parts") << "60;40;50;30" << QStringList{"60", "40", "50", "30"};
    // Parts are not trimmed: the blank before 2 and the one after 3 belong to their fields.
    QTest::newRow("blanks inside and around parts kept")
        << " 1 ; 2;3 ;4 " << QStringList{" 1 ", " 2", "3 ", "4 "};
    QTest::newRow("two separators in a row give an empty part")
        << "45;52;;8500000" << QStringList{"45", "52", "", "8500000"};
    // The text has five parts for four fields. The first four are taken in order and the 5 is
    // lost, because nothing marks which separator was typed by the user.
    QTest::newRow("separator typed inside a field shifts the parts")
        << "1;2;3;4;5" << QStringList{"1", "2", "3", "4"};
    QTest::newRow("surplus parts dropped, empty ones too")
        << "1;2;3;4;;;7" << QStringList{"1", "2", "3", "4"};
    // Compare with "1;2" below: the third separator here starts a fourth part, so "d" is
    // overwritten with an empty text, while a part that was never started leaves its field alone.
    QTest::newRow("trailing separator gives an empty fourth part")
        << "1;2;3;" << QStringList{"1", "2", "3", ""};
    QTest::newRow("only separators give four empty parts") << ";;;" << QStringList{"", "", "", ""};
    QTest::newRow("fewer than four parts fill what they reach")
        << "1;2" << QStringList{"1", "2", "c", "d"};
    QTest::newRow("one part without separator fills the first field")
        << "100" << QStringList{"100", "b", "c", "d"};
    QTest::newRow("two parts, the second empty") << "100;" << QStringList{"100", "", "c", "d"};
}

void StoredChoicesTest::splitFourFields() {
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    // Four different letters, so the result shows both which fields were left alone and whether a
    // part landed in the wrong place.
    FourFields fields{"a", "b", "c", "d"};
    SplitFourFields(value.toStdString(), fields);
    QCOMPARE(ToList(fields), expected);
}

void StoredChoicesTest::joinFourFields_data() {
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("expected");

    QTest::newRow("initial Albers texts")
        << QStringList{"45", "52", "64", "8500000"} << "45;52;64;8500000";
    QTest::newRow("empty field gives two separators in a row")
        << QStringList{"45", "52", "", "8500000"} << "45;52;;8500000";
    // Joining does not escape separators, so four fields can yield a value with five parts.
    // Splitting cannot undo this; fourFieldKeysRoundTrip shows what comes back.
    QTest::newRow("separator inside a field stored unchanged")
        << QStringList{"1;2", "3", "4", "5"} << "1;2;3;4;5";
    QTest::newRow("blanks stored as typed")
        << QStringList{" 60", "40 ", " ", "30"} << " 60;40 ; ;30";
    QTest::newRow("all empty") << QStringList{"", "", "", ""} << ";;;";
}

void StoredChoicesTest::joinFourFields() {
    QFETCH(QStringList, fields);
    QFETCH(QString, expected);
    QCOMPARE(Q(JoinFourFields(ToFields(fields))), expected);
}

// Each row gives the fields as written, the single text the store then holds, and the fields read
// back. The last differs from the first only where a field itself contains a separator.
void StoredChoicesTest::fourFieldKeysRoundTrip_data() {
    QTest::addColumn<QString>("keyName");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("readBack");

    QTest::newRow("Subset after Set AOI") << "Subset" << QStringList{"60", "40", "50", "30"}
                                          << "60;40;50;30" << QStringList{"60", "40", "50", "30"};
    QTest::newRow("Subset after Set Nulls") << "Subset" << QStringList{"0", "0", "0", "0"}
                                            << "0;0;0;0" << QStringList{"0", "0", "0", "0"};
    // North is "1;2", so the stored text splits into 1, 2, 3, 4, 5. Reading back moves 2 into the
    // second field, shifts the others by one and drops the 5.
    QTest::newRow("Subset with two numbers in north")
        << "Subset" << QStringList{"1;2", "3", "4", "5"} << "1;2;3;4;5"
        << QStringList{"1", "2", "3", "4"};
    QTest::newRow("AlbersParams after Save and Close")
        << "AlbersParams" << QStringList{"100", "52", "64", "8500000"} << "100;52;64;8500000"
        << QStringList{"100", "52", "64", "8500000"};
    QTest::newRow("AlbersParams with empty standard parallel 2")
        << "AlbersParams" << QStringList{"45", "52", "", "8500000"} << "45;52;;8500000"
        << QStringList{"45", "52", "", "8500000"};
}

void StoredChoicesTest::fourFieldKeysRoundTrip() {
    QFETCH(QString, keyName);
    QFETCH(QStringList, written);
    QFETCH(QString, stored);
    QFETCH(QStringList, readBack);
    // Any name other than "Subset" selects AlbersParams, so a row for a further key needs a
    // further case here.
    const SettingKey& key = keyName == "Subset" ? keys::Subset : keys::AlbersParams;

    MemorySettingsStore store;
    StoreFourFields(store, key, ToFields(written));
    QCOMPARE(Q(store.read(key)), stored);

    // Starting texts that occur in no row, so a field that the load skipped cannot pass for one
    // that was read.
    FourFields fields{"w", "x", "y", "z"};
    QVERIFY(LoadFourFields(store, key, fields));
    QCOMPARE(ToList(fields), readBack);
    // The first read is this test's own check of the stored text and the second comes from
    // LoadFourFields, which therefore reads the key exactly once.
    QCOMPARE(ToList(store.log()), (QStringList{"write Keys/" + keyName + "=" + stored,
                                               "read Keys/" + keyName, "read Keys/" + keyName}));
}

// Covers both ways of having nothing stored: Subset is present but empty, and AlbersParams is
// absent. Either must return false and keep the defaults already in the fields; splitting the
// empty text instead could blank the first field.
void StoredChoicesTest::loadFourFieldsLeavesFieldsWhenNothingStored() {
    MemorySettingsStore store{{keys::Subset, ""}};
    FourFields aoi{"0", "0", "0", "0"};
    FourFields albers{"100", "52", "64", "8500000"};
    QVERIFY(!LoadFourFields(store, keys::Subset, aoi));
    QVERIFY(!LoadFourFields(store, keys::AlbersParams, albers));
    QCOMPARE(ToList(aoi), (QStringList{"0", "0", "0", "0"}));
    QCOMPARE(ToList(albers), (QStringList{"100", "52", "64", "8500000"}));
}

void StoredChoicesTest::changeProduct_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("startCount");
    QTest::addColumn<QString>("expectedBands");
    QTest::addColumn<int>("expectedCount");

    // The box starts with "1 0 1" typed by the user.
    QTest::newRow("product with a row replaces pattern and count")
        << "MOD13Q1" << 0 << FullMod13Q1 << 12;
    QTest::newRow("MOD09A1 has its thirteen-band row") << "MOD09A1" << 12 << FullMod09A1 << 13;
    // The count is the number of digits in the pattern, not the number of selected bands: one 1
    // and seven 0s still give 8.
    QTest::newRow("MCD45A1 default selects only the first band")
        << "MCD45A1" << 0 << "1 0 0 0 0 0 0 0" << 8;
    // Pattern and count stay as a pair from the previous product: the 12 is simply the starting
    // count, unrelated to the three digits in the box.
    QTest::newRow("product with no row keeps pattern and count")
        << "MOD13A2" << 12 << "1 0 1" << 12;
    QTest::newRow("letter case matters for the row") << "mod13q1" << 3 << "1 0 1" << 3;
}

void StoredChoicesTest::changeProduct() {
    QFETCH(QString, product);
    QFETCH(int, startCount);
    QFETCH(QString, expectedBands);
    QFETCH(int, expectedCount);

    MemorySettingsStore store;
    std::string txtBands = "1 0 1";
    auto productBandCount = static_cast<std::size_t>(startCount);
    // Changes the box text and the count in place and writes to the store in the same call, so
    // both results are checked below.
    ChangeProduct(store, product.toStdString(), txtBands, productBandCount);

    QCOMPARE(Q(txtBands), expectedBands);
    QCOMPARE(int(productBandCount), expectedCount);
    // Stored even without a row, "MODType" first and then the pattern as the box now holds it.
    QCOMPARE(ToList(store.log()),
             (QStringList{"write Keys/MODType=" + product, "write Keys/Bands=" + expectedBands}));
}

void StoredChoicesTest::restoreMainChoices_data() {
    QTest::addColumn<QString>("storedProduct");
    QTest::addColumn<QString>("storedBands");
    QTest::addColumn<QString>("boxBands"); // what txtBands holds when the sequence starts
    QTest::addColumn<QString>("expectedBands");
    QTest::addColumn<int>("expectedIndex");
    QTest::addColumn<int>("expectedCount");
    QTest::addColumn<QStringList>("expectedLog");

    // These three reads open the log in each row, in this order. The rows append the read of the
    // pattern and, where the product is found in the list, two writes.
    const QStringList before{"read Directories/Source Dir", "read Files/Resample",
                             "read Keys/MODType"};
    const QString readBands = "read Keys/Bands";

    // With no product there is nothing to select, so the index is -1, the count 0, and the log
    // ends with a read. The empty stored pattern still replaces the text in the box.
    QTest::newRow("first start with an empty store")
        << ""
        << "" << Designed << "" << -1 << 0 << (QStringList(before) << readBands);
    // Selecting the product must not bring in its default pattern over the stored one. The count
    // is still the product's 12 although the pattern has three digits, and product and pattern are
    // each written back once.
    QTest::newRow("stored pattern stays with the stored product")
        << "MOD13Q1"
        << "1 0 1" << Designed << "1 0 1" << 2 << 12
        << (QStringList(before) << readBands << "write Keys/MODType=MOD13Q1"
                                << "write Keys/Bands=1 0 1");
    QTest::newRow("stored pattern replaces one typed into the box")
        << "MOD13Q1" << FullMod13Q1 << "1 0 1" << FullMod13Q1 << 2 << 12
        << (QStringList(before) << readBands << "write Keys/MODType=MOD13Q1"
                                << "write Keys/Bands=" + FullMod13Q1);
    // An empty stored pattern counts as none when the product is in the list, so the default of
    // thirteen digits fills the box and is written to the store.
    QTest::newRow("stored MOD09A1 with no pattern applies its thirteen-band default")
        << "MOD09A1"
        << "" << Designed << FullMod09A1 << 1 << 13
        << (QStringList(before) << readBands << "write Keys/MODType=MOD09A1"
                                << "write Keys/Bands=" + FullMod09A1);
    QTest::newRow("short name is matched whole, not as a prefix")
        << "MOD14"
        << "" << Designed << "1 1" << 5 << 2
        << (QStringList(before) << readBands << "write Keys/MODType=MOD14"
                                << "write Keys/Bands=1 1");
    // MOD13A2 is missing from the list, so the index is -1 and nothing is written back. The
    // pattern is restored regardless, with its blanks exactly as stored.
    QTest::newRow("product with no list entry keeps the stored pattern")
        << "MOD13A2"
        << " 1 0  1 " << Designed << " 1 0  1 " << -1 << 0 << (QStringList(before) << readBands);
    QTest::newRow("product differing only in letter case selects nothing")
        << "mod13q1"
        << "1 0 1" << Designed << "1 0 1" << -1 << 0 << (QStringList(before) << readBands);
    // The stored name is compared without trimming. One extra blank is enough to give index -1,
    // though the pattern still comes back.
    QTest::newRow("product with a trailing blank selects nothing")
        << "MOD13Q1 "
        << "1 0 1" << Designed << "1 0 1" << -1 << 0 << (QStringList(before) << readBands);
    QTest::newRow("no product stored brings back an empty pattern")
        << ""
        << ""
        << "1 0 1"
        << "" << -1 << 0 << (QStringList(before) << readBands);
}

void StoredChoicesTest::restoreMainChoices() {
    QFETCH(QString, storedProduct);
    QFETCH(QString, storedBands);
    QFETCH(QString, boxBands);
    QFETCH(QString, expectedBands);
    QFETCH(int, expectedIndex);
    QFETCH(int, expectedCount);
    QFETCH(QStringList, expectedLog);

    // The backslashes are doubled for C++ only; each stored folder ends in a single one. Filling
    // the store here rather than with write() keeps these entries out of the log.
    MemorySettingsStore store{{keys::SourceDir, "D:\\modis\\"},
                              {keys::Resample, "C:\\MRT\\bin\\"},
                              {keys::MODType, storedProduct.toStdString()},
                              {keys::Bands, storedBands.toStdString()}};
    MainChoices choices;
    // Texts that differ from the stored ones, so a field that the restore forgets to overwrite
    // shows up in the comparisons below.
    choices.sourceFolder = "typed by hand";
    choices.mrtFolder = "Text1";
    choices.bandPattern = boxBands.toStdString();
    choices.productIndex = 3; // a previous selection, gone once the list is rebuilt
    RestoreMainChoices(store, choices);

    // The log has to be compared before the store is read again at the end of this test, since
    // that read would add an entry of its own.
    QCOMPARE(ToList(store.log()), expectedLog);
    QCOMPARE(Q(choices.sourceFolder), QStringLiteral("D:\\modis\\"));
    QCOMPARE(Q(choices.mrtFolder), QStringLiteral("C:\\MRT\\bin\\"));
    QCOMPARE(Q(choices.bandPattern), expectedBands);
    QCOMPARE(choices.productIndex, expectedIndex);
    QCOMPARE(int(choices.productBandCount), expectedCount);
    // The store must end up agreeing with the box, including the rows where a default pattern
    // replaced an empty one.
    QCOMPARE(Q(store.read(keys::Bands)), expectedBands);
}

// Unlike the rows above that store empty texts, this store has no keys at all. Checking contains()
// for each key catches a write of an empty value, which reading the key back could not tell from a
// missing one.
void StoredChoicesTest::firstStartWritesNothing() {
    MemorySettingsStore store;
    MainChoices choices = InitialMainChoices();
    RestoreMainChoices(store, choices);

    QCOMPARE(Q(choices.sourceFolder), QString());
    QCOMPARE(Q(choices.mrtFolder), QString());
    QCOMPARE(Q(choices.bandPattern), QString());
    QCOMPARE(choices.productIndex, -1);
    QCOMPARE(int(choices.productBandCount), 0);
    for (const SettingKey& key : keys::All) {
        QVERIFY2(!store.contains(key), key.key);
    }
}

void StoredChoicesTest::chosenProductComesBackAtNextStart() {
    MemorySettingsStore store;
    MainChoices running = InitialMainChoices();
    // This stores the default pattern of the product; StoreBands then overwrites it, as a run with
    // an edited pattern would. The order matters, because a later ChangeProduct would put the
    // default back.
    ChangeProduct(store, "MCD43B4", running.bandPattern, running.productBandCount);
    StoreBands(store, "1 0 1 0 1 0 1");

    // The product and the pattern the run used, not the product's default.
    MainChoices restarted = InitialMainChoices();
    RestoreMainChoices(store, restarted);
    // The index is a position in ProductListEntries, counted from 0. Looking up the name keeps
    // this test valid when entries are added or reordered.
    QCOMPARE(Q(ProductListEntries.at(restarted.productIndex)), QStringLiteral("MCD43B4"));
    QCOMPARE(Q(restarted.bandPattern), QStringLiteral("1 0 1 0 1 0 1"));
    QCOMPARE(int(restarted.productBandCount), 7);
}

void StoredChoicesTest::storeBandsKeepsBlanks() {
    MemorySettingsStore store;
    // Two blanks lead, two stand in the middle and one trails; all must reach the store.
    StoreBands(store, "  1 0  1 ");
    QCOMPARE(ToList(store.log()), QStringList{"write Keys/Bands=  1 0  1 "});
}

void StoredChoicesTest::storeMrtProgram_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("resample.exe in the bin folder") << "C:\\MRT\\bin\\resample.exe"
                                                    << "C:\\MRT\\bin\\";
    QTest::newRow("other program name keeps its whole folder") << "D:\\tools\\mrtmosaic.exe"
                                                               << "D:\\tools\\";
    // "C:\r.exe" has 8 characters and "resample.exe" has 12, so the folder cannot be found by
    // cutting off a fixed length. The cut comes right after the last separator.
    QTest::newRow("path shorter than resample.exe") << "C:\\r.exe"
                                                    << "C:\\";
    QTest::newRow("forward separators") << "/opt/mrt/bin/resample"
                                        << "/opt/mrt/bin/";
    // Both kinds of separator count, whichever comes last. Looking only for a forward one would
    // cut this path after "C:\MRT/".
    QTest::newRow("mixed separators cut at the last one") << "C:\\MRT/bin\\resample.exe"
                                                          << "C:\\MRT/bin\\";
    QTest::newRow("blanks and non-ASCII letters in the folder")
        << "C:\\Program Files\\MRT Größe\\bin\\resample.exe"
        << "C:\\Program Files\\MRT Größe\\bin\\";
    // Without a separator the folder is empty, and that empty text is still written over the old
    // value. Only an empty file name, as in cancelledMrtDialogStoresNothing, skips the write.
    QTest::newRow("bare file name stores the empty folder") << "resample.exe"
                                                            << "";
}

void StoredChoicesTest::storeMrtProgram() {
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    // An earlier folder is present to show that it is neither read nor kept: the log must hold one
    // write and nothing else.
    MemorySettingsStore store{{keys::Resample, "old\\"}};
    QCOMPARE(Q(StoreMrtProgram(store, fileName.toStdString())), expected);
    QCOMPARE(ToList(store.log()), QStringList{"write Files/Resample=" + expected});
}

// An empty file name stands for a cancelled dialog. The empty return value alone does not reveal
// this, since a bare file name returns the same; the difference is that the stored folder
// survives.
void StoredChoicesTest::cancelledMrtDialogStoresNothing() {
    MemorySettingsStore store{{keys::Resample, "C:\\MRT\\bin\\"}};
    QCOMPARE(Q(StoreMrtProgram(store, "")), QString());
    QCOMPARE(ToList(store.log()), QStringList());
    QCOMPARE(Q(store.read(keys::Resample)), QStringLiteral("C:\\MRT\\bin\\"));
}

void StoredChoicesTest::storeSourceDir_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("expected");

    QTest::newRow("separator appended") << "D:\\modis" << QChar('\\') << "D:\\modis\\";
    QTest::newRow("drive root kept unchanged") << "D:\\" << QChar('\\') << "D:\\";
    // An empty folder does not end with a separator, so one is appended like for any other text,
    // and that single character is stored.
    QTest::newRow("cancel with nothing stored gives the separator alone")
        << "" << QChar('\\') << "\\";
    QTest::newRow("posix folder") << "/data/modis" << QChar('/') << "/data/modis/";
    QTest::newRow("posix folder already ending with the separator")
        << "/data/modis/" << QChar('/') << "/data/modis/";
    // The forward slash at the end is not the separator passed in, so a backslash is added after
    // it. This differs from storeMrtProgram, where either kind is recognised.
    QTest::newRow("only the given separator counts as one")
        << "D:\\modis/" << QChar('\\') << "D:\\modis/\\";
}

void StoredChoicesTest::storeSourceDir() {
    QFETCH(QString, folder);
    QFETCH(QChar, separator);
    QFETCH(QString, expected);
    MemorySettingsStore store;
    // The separator is an argument, so Windows and POSIX folders can both be checked on whatever
    // platform runs the test. The returned text must equal the one stored.
    QCOMPARE(Q(StoreSourceDir(store, folder.toStdString(), separator.toLatin1())), expected);
    QCOMPARE(ToList(store.log()), QStringList{"write Directories/Source Dir=" + expected});
}

void StoredChoicesTest::scriptType_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");
    const int native = int(NativeScriptType);
    // A null QString means that the key is never written, while the row with "" stores an empty
    // text. Both must give the platform's type.
    QTest::newRow("nothing stored: the platform's") << QString() << native;
    QTest::newRow("batch") << "batch" << int(ScriptType::WindowsBatch);
    QTest::newRow("shell") << "sh" << int(ScriptType::PosixShell);
    QTest::newRow("unknown: batch, with a warning") << "zsh" << int(ScriptType::WindowsBatch);
    QTest::newRow("other letter case: batch, with a warning")
        << "SH" << int(ScriptType::WindowsBatch);
    QTest::newRow("invalid UTF-8: batch, with a warning")
        << QString::fromLatin1("c\xffsh") << int(ScriptType::WindowsBatch);
    QTest::newRow("empty: the platform's") << "" << native;
}

void StoredChoicesTest::scriptType() {
    QFETCH(QString, stored);
    QFETCH(int, expected);
    MemorySettingsStore store;
    // isNull() is true for QString() but false for "", which is what keeps the absent and the
    // empty case apart.
    if (!stored.isNull()) {
        store.write(keys::ScriptType, stored.toStdString());
    }
    std::vector<std::string> warnings;
    QCOMPARE(int(ReadScriptType(store, &warnings)), expected);
    const std::string text = stored.toStdString();
    // After conversion the null and the empty row are both empty here, and neither may warn:
    // having no choice stored is normal, an unrecognised word is not.
    if (text.empty() || text == "sh" || text == "batch") {
        QVERIFY(warnings.empty());
    } else {
        QCOMPARE(warnings,
                 std::vector<std::string>{"The stored script type \"" + text +
                                          "\" is neither batch, sh nor slurm; the Windows "
                                          "batch script is written"});
    }

    // The opposite direction, in a fresh store so that the log holds these two writes alone. The
    // words written are the ones ReadScriptType accepts without a warning.
    MemorySettingsStore written;
    StoreScriptType(written, ScriptType::PosixShell);
    StoreScriptType(written, ScriptType::WindowsBatch);
    QCOMPARE(ToList(written.log()),
             (QStringList{"write Keys/ScriptType=sh", "write Keys/ScriptType=batch"}));
}

void StoredChoicesTest::engine_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected"); // the engine's key
    QTest::addColumn<bool>("warned");
    // As for the script type, a null QString leaves the key unwritten. Here the fallback is the
    // same on each platform.
    QTest::newRow("nothing stored: MRT") << QString() << "mrt" << false;
    QTest::newRow("mrt") << "mrt"
                         << "mrt" << false;
    QTest::newRow("gdal") << "gdal"
                          << "gdal" << false;
    // Keys are compared with their letter case, so "GDAL" is not taken for "gdal". It falls back
    // to MRT, and the warning tells the user that the stored choice was not followed.
    QTest::newRow("other letter case: MRT, with a warning") << "GDAL"
                                                            << "mrt" << true;
    QTest::newRow("unknown: MRT, with a warning") << "ogr2ogr"
                                                  << "mrt" << true;
}

void StoredChoicesTest::engine() {
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QFETCH(bool, warned);
    MemorySettingsStore store;
    if (!stored.isNull()) {
        store.write(keys::Engine, stored.toStdString());
    }
    std::vector<std::string> warnings;
    QCOMPARE(std::string(ReadEngine(store, &warnings).key()), expected.toStdString());
    if (warned) {
        // Comparing the whole vector requires exactly one warning, quoting the stored word
        // unchanged.
        QCOMPARE(warnings,
                 std::vector<std::string>{"The stored engine \"" + stored.toStdString() +
                                          "\" is neither mrt, gdal nor gdalwarp; MRT's programs "
                                          "are called"});
    } else {
        QVERIFY(warnings.empty());
    }

    MemorySettingsStore written;
    // The result of FindEngine is dereferenced directly, so both keys must name engines it knows.
    StoreEngine(written, *FindEngine("gdal"));
    StoreEngine(written, *FindEngine("mrt"));
    QCOMPARE(ToList(written.log()),
             (QStringList{"write Keys/Engine=gdal", "write Keys/Engine=mrt"}));
}

// Runs the tests with a QCoreApplication and no GUI, so no display is needed. The moc file is
// included below because the Q_OBJECT class is defined in this source file rather than in a
// header.
QTEST_GUILESS_MAIN(StoredChoicesTest)
#include "StoredChoicesTest.moc"
