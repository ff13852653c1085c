/*
 * Drives the program's main window through a test harness and checks what it reads from and writes
 * to the settings store, what its controls show, how they react to the user, and how it is laid
 * out and closed. Most tests take the same path: start the window on a seeded store, act on
 * controls by object name, then compare the store's log, the controls or the settings meant for a
 * run. Functions ending in `_data` supply the rows for the test of the same name. Helpers in the
 * unnamed namespace build the expected logs and measure captions. One harness serves the whole
 * class, so each test starts a window of its own before it looks at one.
 */
#include "UiTestSupport.h"
#include "ui/AlbersWindow.h"
#include "ui/AreaOfInterestWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

using namespace quarvel;
using namespace quarvel::testing;

namespace {

// Order matters in both size lists: they are compared entry by entry with `cmbRes`, and the first
// entry is the size expected to be selected after a projection click.
const QStringList MetreSizes{"250", "500", "1000"};
const QStringList DegreeSizes{"0.002", "0.004", "0.008"};
// A position in this list is the index that the rows of loadSequence expect, such as 2 for MOD13Q1
// and 7 for MCD45A1, so a reordering has to change those rows too.
const QStringList ProductEntries{"MOD09Q1", "MOD09A1", "MOD13Q1", "MOD14A1",
                                 "MOD12Q1", "MOD14",   "MCD43B4", "MCD45A1"};
// Patterns hold one digit per band with single spaces between, and are compared as plain text, so
// the spacing counts as well.
const QString ThirteenBands = QStringLiteral("1 1 1 1 1 1 1 1 1 1 1 1 1");
const QString TwelveBands = QStringLiteral("1 1 1 1 1 1 1 1 1 1 1 1");
const QString SixteenBands = QStringLiteral("1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1");

// The reads of the start: the stored area that the AOI status label tells about, the four
// stored choices, then what selecting a stored product writes.
QStringList LoadLog(const QStringList& productChangeWrites) {
    // With no product writes the list ends at the read of the bands. That is the expectation for a
    // stored name that matches no entry, since nothing gets selected then.
    return QStringList{"read Keys/Subset", "read Directories/Source Dir", "read Files/Resample",
                       "read Keys/MODType", "read Keys/Bands"} +
           productChangeWrites;
}

// A start reads the kind of script and the engine for their lists, then the stored choices,
// GDAL's folder, the quality step's and the outputs' choices, whether an engine was ever
// chosen, the choice of granules, and the resampling and datum.
QStringList StartLog(const QStringList& productChangeWrites) {
    // The log is compared as a whole, so order and repeats count. The product's writes fall in the
    // middle, before GDAL's folder is read, because selecting the stored product happens while
    // loading is still going on.
    return QStringList{"read Keys/ScriptType", "read Keys/Engine"} + LoadLog(productChangeWrites) +
           QStringList{"read Files/GDAL",
                       "read Quality/Mask",
                       "read Quality/Physical",
                       "read Quality/Indices",
                       "read Directories/Output Dir",
                       "read Keys/OutputFormat",
                       "read Keys/Compression",
                       "read Keys/Stack",
                       "read Keys/Engine",
                       "read Granules/GroupByDate",
                       "read Granules/From",
                       "read Granules/To",
                       "read Granules/Tiles",
                       "read Granules/TilesFromArea",
                       "read Projection/Resampling",
                       "read Projection/Datum"};
}

// The type is written before its bands. The same pair is expected whether the start selects a
// stored product or the user picks one.
QStringList ProductChangeWrites(const QString& product, const QString& bands) {
    return {"write Keys/MODType=" + product, "write Keys/Bands=" + bands};
}

// The room a control's style leaves for its caption.
int CaptionRoom(const QAbstractButton* button) {
    // initFrom copies only what every widget has, such as rectangle, font metrics and state, so
    // the caption is set separately.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // Check boxes and radio buttons give part of their width to the indicator, so each kind asks
    // the style for its own contents rectangle. The full button width would let a cut caption
    // pass.
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button) != nullptr) {
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(button) != nullptr) {
        contents = QStyle::SE_RadioButtonContents;
    }
    return button->style()->subElementRect(contents, &option, button).width();
}

// Every caption of `window` fits into its control.
void VerifyCaptionsWhole(const QWidget* window) {
    // Call this only once `window` is shown: isVisible is false while a parent is hidden, and both
    // loops would then skip everything. A failed check returns from this helper alone, and the
    // calling test runs on although it is marked as failed.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) {
            continue;
        }
        // The text is measured as a single line, so this check assumes labels that do not wrap.
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(label->contentsRect().width() >= needed,
                 qPrintable(label->objectName() + " cuts \"" + label->text() + "\""));
        QVERIFY2(label->height() >= label->fontMetrics().height(),
                 qPrintable(label->objectName() + " is lower than its text"));
    }
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisible()) {
            continue;
        }
        const int needed = button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(CaptionRoom(button) >= needed,
                 qPrintable(button->objectName() + " cuts \"" + button->text() + "\""));
        QVERIFY2(button->height() >= button->fontMetrics().height(),
                 qPrintable(button->objectName() + " is lower than its caption"));
    }
}

} // namespace

class MainWindowLoadTest : public QObject {
    Q_OBJECT

private:
    // Qt Test runs the slots on one object, so this harness carries over from test to test and
    // from row to row.
    Harness h;

private slots:
    // Qt Test finds tests through the private slots and pairs a `_data` slot with its test by
    // name, so the two have to be renamed together.
    void loadSequence_data();
    void loadSequence();
    void firstStartWithEmptyStore();
    void fillingTheListRunsNoProductChange();
    void userChoosesProduct_data();
    void userChoosesProduct();
    void projectionClick_data();
    void projectionClick();
    void typedChoicesComeBackAfterARun();
    void firstEngine_data();
    void firstEngine();
    void engineGreysWhatItDoesNotUse();
    void controls_data();
    void controls();
    void tabOrder();
    void topToBottomArrangement();
    void windowProperties();
    void captionsWholeAtLargeFont();
    void linkLabel();
    void closingMainWindowEndsProgram();
};

// `productBandCount` is the number of bands the product has, not the number of digits in the
// pattern. `productIndex` is -1 when the stored name selects nothing, and the band count is then
// 0.
void MainWindowLoadTest::loadSequence_data() {
    QTest::addColumn<QString>("storedProduct");
    QTest::addColumn<QString>("storedBands");
    QTest::addColumn<int>("productIndex");
    QTest::addColumn<QString>("bandsShown");
    QTest::addColumn<int>("productBandCount");
    QTest::addColumn<QStringList>("log");

    // A stored pattern wins even if it is shorter than the product's bands: three digits are kept
    // here for a product of twelve. The selection still writes both keys back.
    QTest::newRow("listed product keeps the stored pattern")
        << "MOD13Q1"
        << "1 0 1" << 2 << "1 0 1" << 12 << StartLog(ProductChangeWrites("MOD13Q1", "1 0 1"));
    // Only an empty stored pattern is replaced, here by twelve ones, and the replacement is also
    // what gets written.
    QTest::newRow("listed product fills an empty pattern with its default")
        << "MOD13Q1"
        << "" << 2 << TwelveBands << 12 << StartLog(ProductChangeWrites("MOD13Q1", TwelveBands));
    QTest::newRow("MOD09A1 has a row of thirteen bands")
        << "MOD09A1"
        << "" << 1 << ThirteenBands << 13
        << StartLog(ProductChangeWrites("MOD09A1", ThirteenBands));
    QTest::newRow("MCD45A1 proposes band 1 only")
        << "MCD45A1"
        << "" << 7 << "1 0 0 0 0 0 0 0" << 8
        << StartLog(ProductChangeWrites("MCD45A1", "1 0 0 0 0 0 0 0"));
    // With no match the stored pattern is still shown, but nothing is written, so the unknown name
    // stays in the store.
    QTest::newRow("name matching no entry keeps the stored pattern")
        << "MOD99X1"
        << "1 0 1" << -1 << "1 0 1" << 0 << StartLog({});
    // The name has to match an entry exactly, including letter case.
    QTest::newRow("entry in other letter case matches nothing")
        << "mod13q1"
        << "0 1" << -1 << "0 1" << 0 << StartLog({});
    QTest::newRow("row product the list does not offer matches nothing")
        << "MOD13A1"
        << "1 1" << -1 << "1 1" << 0 << StartLog({});
}

void MainWindowLoadTest::loadSequence() {
    QFETCH(QString, storedProduct);
    QFETCH(QString, storedBands);
    QFETCH(int, productIndex);
    QFETCH(QString, bandsShown);
    QFETCH(int, productBandCount);
    QFETCH(QStringList, log);

    MainWindow& window = h.start({{keys::SourceDir, "D:\\modis\\"},
                                  {keys::Resample, "C:\\MRT\\bin\\"},
                                  {keys::MODType, storedProduct.toStdString()},
                                  {keys::Bands, storedBands.toStdString()}});

    QCOMPARE(h.log(), log);
    QCOMPARE(h.text("txtSourceDir"), QStringLiteral("D:\\modis\\"));
    QCOMPARE(h.text("txtMRTDir"), QStringLiteral("C:\\MRT\\bin\\"));
    auto* list = h.find<QComboBox>("cmbImgType");
    QCOMPARE(Entries(list), ProductEntries);
    QCOMPARE(list->currentIndex(), productIndex);
    // The condition keeps -1 from being used as an index into ProductEntries. A combo box without
    // a selection has an empty current text.
    QCOMPARE(list->currentText(), productIndex < 0 ? QString() : ProductEntries[productIndex]);
    QCOMPARE(h.text("txtBands"), bandsShown);
    QCOMPARE(window.productBandCount(), static_cast<std::size_t>(productBandCount));
    // Store and field agree in both cases: a selected product has just written its pattern, and an
    // unmatched one left the stored pattern as it was.
    QCOMPARE(QString::fromStdString(h.stored(keys::Bands)), bandsShown);
}

void MainWindowLoadTest::firstStartWithEmptyStore() {
    MainWindow& window = h.start();

    // An empty store selects no product, so the expected log has reads but no writes.
    QCOMPARE(h.log(), StartLog({}));
    QCOMPARE(h.text("txtSourceDir"), QString());
    QCOMPARE(h.text("txtMRTDir"), QString());
    QCOMPARE(h.text("txtBands"), QString());
    QCOMPARE(h.find<QComboBox>("cmbImgType")->currentIndex(), -1);
    QCOMPARE(window.productBandCount(), static_cast<std::size_t>(0));
    // With nothing stored Albers is the projection, which is why the sizes below are in metres
    // with 250 selected. projectionClick relies on this starting state.
    QVERIFY(h.find<QRadioButton>("optAlbers")->isChecked());
    QVERIFY(!h.find<QRadioButton>("optGeogr")->isChecked());
    QVERIFY(!h.find<QRadioButton>("optSin")->isChecked());
    auto* sizes = h.find<QComboBox>("cmbRes");
    QCOMPARE(Entries(sizes), MetreSizes);
    QCOMPARE(sizes->currentText(), QStringLiteral("250"));
    QCOMPARE(h.find<QLabel>("lblAOI")->text(), QStringLiteral("AOI status: no"));
    QVERIFY(!h.find<QCheckBox>("chkMosaic")->isChecked());
    QVERIFY(h.find<QCheckBox>("chkRemoveHDFs")->isChecked());
    QVERIFY(!h.find<QCheckBox>("chkOverwrite")->isChecked());
    QVERIFY2(DialogOf<AreaOfInterestWindow>(window) == nullptr,
             "the AOI window is created on first use");
    QVERIFY(window.isVisible());
}

void MainWindowLoadTest::fillingTheListRunsNoProductChange() {
    // The hazard: an empty combo box selects its first entry by itself when it gets entries.
    QComboBox plain;
    plain.addItems(ProductEntries);
    // This proves that the -1 checked below is not what Qt gives by itself. If the window let the
    // first entry become selected while filling, MOD09Q1 would count as a choice on a first start.
    QCOMPARE(plain.currentIndex(), 0);

    h.start();
    auto* list = h.find<QComboBox>("cmbImgType");
    QCOMPARE(list->currentIndex(), -1);
    // Nobody chose a product, so the store must not have gained one.
    QVERIFY(!h.store.contains(keys::MODType));

    // An option click leaves the list alone and reads nothing.
    h.store.clearLog();
    h.click("optGeogr");
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(h.log(), QStringList{});
}

// The expected patterns are the products' defaults: ones for every band, except for MCD45A1, which
// proposes the first of its eight.
void MainWindowLoadTest::userChoosesProduct_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("bands");
    QTest::addColumn<int>("productBandCount");

    QTest::newRow("MOD09Q1") << "MOD09Q1"
                             << "1 1 1" << 3;
    QTest::newRow("MOD12Q1 like MOD14A1") << "MOD12Q1" << SixteenBands << 16;
    QTest::newRow("MCD45A1") << "MCD45A1"
                             << "1 0 0 0 0 0 0 0" << 8;
    QTest::newRow("MOD09A1") << "MOD09A1" << ThirteenBands << 13;
}

void MainWindowLoadTest::userChoosesProduct() {
    QFETCH(QString, product);
    QFETCH(QString, bands);
    QFETCH(int, productBandCount);

    // MOD14 is in none of the rows, so each row is a real change of the selection.
    MainWindow& window = h.start({{keys::MODType, "MOD14"}});
    // A user's choice replaces the pattern in the field, unlike a start, which keeps a stored one.
    // This text must therefore be gone after the choice.
    h.type("txtBands", QStringLiteral("0 1"));
    // Drops the reads of the start and the writes for MOD14, so the log compared below holds only
    // what the choice wrote.
    h.store.clearLog();

    h.chooseProduct(product);

    QCOMPARE(h.find<QComboBox>("cmbImgType")->currentText(), product);
    QCOMPARE(h.text("txtBands"), bands);
    QCOMPARE(window.productBandCount(), static_cast<std::size_t>(productBandCount));
    QCOMPARE(h.log(), ProductChangeWrites(product, bands));
}

// The options are clicked in the order given, and `sizes` belongs to the last of them.
void MainWindowLoadTest::projectionClick_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("sizes");

    QTest::newRow("geographic") << QStringList{"optGeogr"} << DegreeSizes;
    QTest::newRow("sinusoidal") << QStringList{"optSin"} << MetreSizes;
    // Albers is already checked after the start, so this click changes no option. The typed size
    // 300 must still give way to 250, which means the click itself has to refill the sizes.
    QTest::newRow("albers again") << QStringList{"optAlbers"} << MetreSizes;
    QTest::newRow("geographic then sinusoidal") << QStringList{"optGeogr", "optSin"} << MetreSizes;
    QTest::newRow("sinusoidal then geographic") << QStringList{"optSin", "optGeogr"} << DegreeSizes;
}

void MainWindowLoadTest::projectionClick() {
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, sizes);

    MainWindow& window = h.start({{keys::SourceDir, "D:\\modis\\"},
                                  {keys::Resample, "C:\\MRT\\bin\\"},
                                  {keys::MODType, "MOD13Q1"}});
    // Set the area of interest so the label has something to lose.
    h.click("cmdAOI");
    // The dialog exists only after the click on `cmdAOI`. Filling in north and south is enough for
    // the label to change to yes.
    TypeInto(DialogOf<AreaOfInterestWindow>(window), "txtNorth", QStringLiteral("60"));
    TypeInto(DialogOf<AreaOfInterestWindow>(window), "txtSouth", QStringLiteral("50"));
    ClickButton(DialogOf<AreaOfInterestWindow>(window), "cmdSetAOI");
    // Makes sure that the area was accepted. Otherwise the same check after the clicks would say
    // nothing about their effect.
    QCOMPARE(h.find<QLabel>("lblAOI")->text(), QStringLiteral("AOI status: yes"));
    h.type("txtSourceDir", QStringLiteral("E:\\typed\\"));
    h.type("txtMRTDir", QStringLiteral("E:\\mrt\\"));
    h.type("txtBands", QStringLiteral("1 0 1"));
    auto* sizeBox = h.find<QComboBox>("cmbRes");
    // 300 is in neither size list, so finding the first entry afterwards shows that the box was
    // really reset.
    sizeBox->lineEdit()->setText(QStringLiteral("300"));

    // Cleared after the set-up, so that the empty log expected below speaks for the projection
    // clicks alone.
    h.store.clearLog();
    for (const QString& option : clicks) {
        h.click(option.toLatin1().constData());
        QVERIFY(h.find<QRadioButton>(option.toLatin1().constData())->isChecked());
    }

    // Only the pixel sizes follow the projection; what the user typed stays, and the label
    // still says that the area applies.
    QCOMPARE(h.log(), QStringList{});
    QCOMPARE(Entries(sizeBox), sizes);
    QCOMPARE(sizeBox->currentText(), sizes.first());
    QCOMPARE(h.find<QLabel>("lblAOI")->text(), QStringLiteral("AOI status: yes"));
    QCOMPARE(h.text("txtSourceDir"), QStringLiteral("E:\\typed\\"));
    QCOMPARE(h.text("txtMRTDir"), QStringLiteral("E:\\mrt\\"));
    QCOMPARE(h.text("txtBands"), QStringLiteral("1 0 1"));
    QCOMPARE(h.find<QComboBox>("cmbImgType")->currentText(), QStringLiteral("MOD13Q1"));
    // The band count follows the product, not the field: it stays 12 although the typed pattern
    // has three digits.
    QCOMPARE(window.productBandCount(), static_cast<std::size_t>(12));
    // A run takes its settings from what the controls hold now: the source folder is the typed
    // one, not the stored D: folder.
    QCOMPARE(window.runSettings().bandPattern, std::string("1 0 1"));
    QCOMPARE(window.runSettings().sourceFolder, std::string("E:\\typed\\"));
}

void MainWindowLoadTest::typedChoicesComeBackAfterARun() {
    h.start({{keys::MODType, "MOD09Q1"}});
    h.type("txtSourceDir", QStringLiteral("/nowhere/typed/"));
    h.type("txtMRTDir", QStringLiteral("/opt/mrt/bin/"));
    // The start filled in 1 1 1, the default of MOD09Q1. After the restart the same product is
    // selected again, and this pattern must survive that selection.
    h.type("txtBands", QStringLiteral("1 0 1"));
    h.click("start");

    // The run failed (no such folder); what it used is kept for the next start all the same.
    h.restart();
    QCOMPARE(h.text("txtSourceDir"), QStringLiteral("/nowhere/typed/"));
    QCOMPARE(h.text("txtMRTDir"), QStringLiteral("/opt/mrt/bin/"));
    QCOMPARE(h.text("txtBands"), QStringLiteral("1 0 1"));
    QCOMPARE(h.find<QComboBox>("cmbImgType")->currentText(), QStringLiteral("MOD09Q1"));
}

// A stored engine decides by itself. Without one MRT is shown, unless `gdalwarp` is found while
// there is neither `resample` on the path nor a stored MRT folder.
void MainWindowLoadTest::firstEngine_data() {
    QTest::addColumn<QString>("storedEngine");
    QTest::addColumn<QString>("storedMrt");
    QTest::addColumn<QStringList>("onPath");
    QTest::addColumn<QString>("shown");

    QTest::newRow("nothing found: MRT") << ""
                                        << "" << QStringList{} << "MRT";
    QTest::newRow("only GDAL found: GDAL") << ""
                                           << "" << QStringList{"gdalwarp"} << "GDAL";
    QTest::newRow("both on PATH: MRT") << ""
                                       << "" << QStringList{"gdalwarp", "resample"} << "MRT";
    QTest::newRow("MRT folder stored: MRT") << ""
                                            << "/opt/mrt/bin/" << QStringList{"gdalwarp"} << "MRT";
    // GDAL alone is found here, which would select GDAL if nothing were stored. The stored choice
    // has to win over that.
    QTest::newRow("MRT chosen before stays") << "mrt"
                                             << "" << QStringList{"gdalwarp"} << "MRT";
    QTest::newRow("GDAL chosen before stays") << "gdal"
                                              << "" << QStringList{} << "GDAL";
}

void MainWindowLoadTest::firstEngine() {
    QFETCH(QString, storedEngine);
    QFETCH(QString, storedMrt);
    QFETCH(QStringList, onPath);
    QFETCH(QString, shown);

    // The first start only seeds the store. The restart is the one under test, because it runs
    // with the programs set in between.
    h.start(
        {{keys::Engine, storedEngine.toStdString()}, {keys::Resample, storedMrt.toStdString()}});
    h.programs.onPath = onPath;
    h.restart();

    QCOMPARE(h.find<QComboBox>("cmbEngine")->currentText(), shown);
    // Shown, not stored: a start that later finds MRT offers it again.
    QCOMPARE(QString::fromStdString(h.stored(keys::Engine)), storedEngine);
}

void MainWindowLoadTest::engineGreysWhatItDoesNotUse() {
    MainWindow& window = h.start({{keys::GdalDir, "/opt/gdal/bin/"}});
    // Turns the states into words, so one comparison covers a whole group and a failure shows
    // which control differs.
    const auto enabled = [&](std::initializer_list<const char*> names) {
        QStringList result;
        for (const char* name : names) {
            result << (h.find<QWidget>(name)->isEnabled() ? "on" : "off");
        }
        return result;
    };
    // `auto` with braces makes an initializer list whose array lives as long as the variable, so
    // both groups can be passed again after each change of engine.
    const auto mrt = {"Label3", "txtMRTDir", "cmdBrowseMRT"};
    const auto gdal = {"lblGdalDir", "txtGdalDir"};
    QCOMPARE(enabled(mrt), (QStringList{"on", "on", "on"}));
    QCOMPARE(enabled(gdal), (QStringList{"off", "off"}));
    // A greyed field still shows its stored folder, ready for when GDAL is chosen.
    QCOMPARE(h.text("txtGdalDir"), QStringLiteral("/opt/gdal/bin/"));
    QCOMPARE(h.find<QLineEdit>("txtGdalDir")->placeholderText(), QStringLiteral("optional: PATH"));

    h.choose("cmbEngine", QStringLiteral("GDAL"));
    QCOMPARE(enabled(mrt), (QStringList{"off", "off", "off"}));
    QCOMPARE(enabled(gdal), (QStringList{"on", "on"}));
    QCOMPARE(window.runSettings().gdalFolder, std::string("/opt/gdal/bin/"));

    // The folder is optional, so an emptied field reaches the settings as an empty string and the
    // stored folder does not come back.
    h.type("txtGdalDir", QString());
    QCOMPARE(window.runSettings().gdalFolder, std::string());
    h.choose("cmbEngine", QStringLiteral("MRT"));
    QCOMPARE(enabled(mrt), (QStringList{"on", "on", "on"}));
}

void MainWindowLoadTest::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");

    // A null caption marks a control whose text is not compared: the fields and lists, and
    // `lblAOI`, whose text depends on the area.
    const struct {
        const char* name;
        const char* kind;
        const char* caption;
    } rows[] = {
        {"Label3", "QLabel", "Path to MRT (resample.exe)"},
        {"cmdBrowseMRT", "QPushButton", "..."},
        {"Label1", "QLabel", "Choose HDF files folder:"},
        {"cmdBrowseSourceDir", "QPushButton", "..."},
        {"optGeogr", "QRadioButton", "Geographic"},
        {"cmdAOI", "QPushButton", "Set AOI"},
        {"optAlbers", "QRadioButton", "Albers"},
        {"cmdAlbersParams", "QPushButton", "..."},
        {"optSin", "QRadioButton", "Sinusoidal"},
        {"Label4", "QLabel", "Resolution:"},
        {"Label5", "QLabel", "MOD type:"},
        {"Label6", "QLabel", "Import/no import bands (example: 1 0 1)"},
        {"chkOverwrite", "QCheckBox", "Overwrite existing files"},
        {"chkMosaic", "QCheckBox", "Mosaic then Reproject"},
        {"chkRemoveHDFs", "QCheckBox", "Remove temporary HDFs and prms"},
        {"start", "QPushButton", "Create Batch"},
        {"Label2", "QLabel", "Documentation"},
        {"lblScript", "QLabel", "Script:"},
        {"txtMRTDir", "QLineEdit", nullptr},
        {"txtSourceDir", "QLineEdit", nullptr},
        {"txtBands", "QLineEdit", nullptr},
        {"lblAOI", "QLabel", nullptr},
        {"cmbRes", "QComboBox", nullptr},
        {"cmbImgType", "QComboBox", nullptr},
        {"cmbScript", "QComboBox", nullptr},
    };
    for (const auto& row : rows) {
        // The missing caption becomes a null QString rather than an empty one, and that difference
        // is what controls() tests for.
        QTest::newRow(row.name) << row.name << row.kind
                                << (row.caption ? QString::fromUtf8(row.caption) : QString());
    }
}

void MainWindowLoadTest::controls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, caption);

    h.start();
    QWidget* control = h.window->findChild<QWidget*>(name);
    QVERIFY2(control != nullptr, qPrintable(name));
    // inherits also accepts a subclass of the named Qt class, so a control may be replaced by a
    // derived one without changing its row.
    QVERIFY2(control->inherits(kind.toLatin1().constData()), control->metaObject()->className());
    if (caption.isNull()) {
        return;
    }
    // Labels and buttons share no base class with a text, hence the two casts. A row with a
    // caption therefore has to name a label or a button, because any other kind would leave the
    // second cast null.
    const QString text = qobject_cast<QLabel*>(control) != nullptr
                             ? qobject_cast<QLabel*>(control)->text()
                             : qobject_cast<QAbstractButton*>(control)->text();
    QCOMPARE(text, caption);
}

void MainWindowLoadTest::tabOrder() {
    h.start();
    // The tab order differs from the order on screen: `cmdAOI` comes right after `txtBands`,
    // though it sits in the upper half beside `optGeogr`. Moving a control in the layout must not
    // change this list.
    const QStringList expected{"start",    "txtSourceDir", "cmdBrowseSourceDir", "chkOverwrite",
                               "optGeogr", "optAlbers",    "chkMosaic",          "cmbImgType",
                               "cmbRes",   "txtMRTDir",    "cmdBrowseMRT",       "txtBands",
                               "cmdAOI",   "optSin",       "chkRemoveHDFs",      "cmdAlbersParams",
                               "cmbScript"};
    QCOMPARE(TabChain(h.find<QWidget>("start"), expected), expected);
}

void MainWindowLoadTest::topToBottomArrangement() {
    h.start();
    // Rows of the window from top to bottom, each row's controls from left to right.
    const std::vector<QStringList> rows{
        {"Label3"},
        {"txtMRTDir", "cmdBrowseMRT"},
        {"Label1"},
        {"txtSourceDir", "cmdBrowseSourceDir"},
        {"optGeogr", "cmdAOI"},
        {"optAlbers", "cmdAlbersParams", "lblAOI"},
        {"optSin"},
        {"Label4", "Label5"},
        {"cmbRes", "cmbImgType"},
        {"Label6"},
        {"txtBands"},
        {"chkOverwrite"},
        {"chkMosaic"},
        {"chkRemoveHDFs"},
        {"lblScript", "cmbScript"},
        {"start", "Label2"},
    };
    // Positions are mapped to the window because a control's own position is relative to its
    // parent, and controls in different containers could not be compared.
    const auto geometry = [this](const QString& name) {
        QWidget* control = h.window->findChild<QWidget*>(name);
        return QRect(control->mapTo(h.window.get(), QPoint(0, 0)), control->size());
    };
    // Starting at -1 lets a control begin at pixel 0 under the strict comparisons below.
    int previousBottom = -1;
    for (const QStringList& row : rows) {
        int rowBottom = 0;
        int previousRight = -1;
        for (const QString& name : row) {
            const QRect place = geometry(name);
            // QRect counts the last pixel as bottom, so rows may touch but not overlap: a control
            // with top 10 and height 20 ends at 29, and the next row may begin at 30.
            QVERIFY2(place.top() > previousBottom, qPrintable(name + " overlaps the row above"));
            QVERIFY2(place.left() > previousRight, qPrintable(name + " overlaps its left side"));
            QVERIFY2(h.window->rect().contains(place), qPrintable(name + " leaves the window"));
            previousRight = place.right();
            // The tallest control sets the end of the row, so the next row has to lie below every
            // control of this one.
            rowBottom = qMax(rowBottom, place.bottom());
        }
        previousBottom = rowBottom;
    }
    // The right-hand column lines up.
    QCOMPARE(geometry("lblAOI").left(), geometry("cmdAOI").left());
    QCOMPARE(geometry("cmbImgType").left(), geometry("Label5").left());
}

void MainWindowLoadTest::windowProperties() {
    MainWindow& window = h.start();
    QCOMPARE(window.windowTitle(), QStringLiteral("Create batch"));
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes mean that the user cannot resize the window. A caption that
    // is cut at this size could not be uncovered by hand.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(window.size(), window.minimumSize());
    VerifyCaptionsWhole(&window);
}

void MainWindowLoadTest::captionsWholeAtLargeFont() {
    const QFont original = QApplication::font();
    QFont large = original;
    // A 10 point font becomes 25 points. It has to be set before the start, so that the window
    // works out its fixed size with it.
    large.setPointSizeF(original.pointSizeF() * 2.5);
    QApplication::setFont(large);
    MainWindow& window = h.start();
    VerifyCaptionsWhole(&window);
    h.click("cmdAOI");
    VerifyCaptionsWhole(DialogOf<AreaOfInterestWindow>(window));
    // Leaving this dialog first returns to the main window, whose button opens the next one.
    ClickButton(DialogOf<AreaOfInterestWindow>(window), "cmdAOIclose");
    h.click("cmdAlbersParams");
    VerifyCaptionsWhole(DialogOf<AlbersWindow>(window));
    // The font belongs to the whole application, so it is put back for the tests that follow. A
    // caption check that fails returns only from its helper, so this line is still reached.
    QApplication::setFont(original);
}

void MainWindowLoadTest::linkLabel() {
    h.start();
    auto* link = h.find<QLabel>("Label2");
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(link->font().bold());

    // A label has no click of its own to call, so a real mouse event is sent to it.
    QTest::mouseClick(link, Qt::LeftButton);

    // Run from the build folder, the link opens the README of the source tree.
    QCOMPARE(h.links.opened.size(), std::size_t{1});
    const QUrl opened = h.links.opened[0];
    QVERIFY2(opened.isLocalFile(), qPrintable(opened.toString()));
    QCOMPARE(QFileInfo(opened.toLocalFile()).fileName(), QStringLiteral("README.md"));
    QVERIFY(QFileInfo(opened.toLocalFile()).isFile());
    // The tip shows the path as the platform writes it, with backslashes on Windows, while the
    // opened link keeps forward slashes.
    QCOMPARE(link->toolTip(),
             QStringLiteral("Visit ") + QDir::toNativeSeparators(opened.toLocalFile()));
    QVERIFY(h.messages.shown.empty());
}

void MainWindowLoadTest::closingMainWindowEndsProgram() {
    // The rest depends on this setting. Without it, closing the windows would not end the event
    // loop.
    QVERIFY(QApplication::quitOnLastWindowClosed());
    MainWindow& window = h.start();
    h.click("cmdAOI");
    auto* aoi = DialogOf<AreaOfInterestWindow>(window);
    // The spy has to exist before the loop runs, since the signal is sent while the windows close.
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    bool mainBackAfterDialogClose = false;

    // The program's own event loop decides when it ends, so the windows are closed inside it.
    QTimer::singleShot(0, &window, [&] {
        // Leaving the dialog by its title bar brings the main window back.
        aoi->close();
        // The result is kept and checked after the loop, because a QVERIFY in here would leave
        // only the lambda and not the test.
        mainBackAfterDialogClose = window.isVisible() && !aoi->isVisible();
        // The main window is closed in a later pass of the loop, once the closing of the dialog
        // has been dealt with. The captured locals stay valid because exec blocks below.
        QTimer::singleShot(0, &window, [&] { window.close(); });
    });
    // Should the program not end, this ends the loop with a code the test rejects.
    QTimer::singleShot(30000, qApp, [] { QApplication::exit(99); });
    // Blocks until the program quits: 0 when closing the last window ended it, 99 when the timer
    // above had to after 30 seconds.
    const int exitCode = QApplication::exec();

    QVERIFY(mainBackAfterDialogClose);
    QCOMPARE(exitCode, 0);
    // Exactly one signal means that closing the dialog did not pass for closing the last window.
    // That would have ended the program just as the main window came back.
    QCOMPARE(lastClosed.count(), 1);
    QVERIFY(!window.isVisible());
    QVERIFY(!aoi->isVisible());
}

// Supplies a main function with the QApplication that widgets need. The generated moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MainWindowLoadTest)
#include "MainWindowLoadTest.moc"
