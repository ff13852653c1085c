// The window's projection choices beyond the designed three, driven as a user does: the UTM,
// Lambert azimuthal and polar stereographic options, the resampling and datum lists and the
// projection parameters window, what they store, what the next start restores and what Create
// Batch writes from them.
#include "UiTestSupport.h"
#include "settings/SettingsKeys.h"
#include "ui/ProjectionWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quarvel;
using namespace quarvel::testing;

// Two kinds of check share this class: some tests read the store and restart the window, others
// create a batch and read the parameter file it wrote. Both work through one harness, which each
// test starts again.
class ProjectionChoicesWindowTest : public QObject {
    Q_OBJECT

private:
    // Asked for at each call and not kept, so that after a restart the tests reach the new
    // window's dialog. The tests click "cmdProjectionParams" before they use it.
    ProjectionWindow* dialog() const { return h.window->projectionWindowIfCreated(); }
    void typeInDialog(const char* field, const QString& text) const {
        TypeInto(dialog(), field, text);
    }
    void clickInDialog(const char* button) const { ClickButton(dialog(), button); }
    // A source folder of one granule, the window on it with MOD14 (two bands) chosen.
    void startOnSourceFolder() {
        QDir(temp->path()).mkpath(QStringLiteral("2009-001"));
        QFile file(temp->path() + "/2009-001/A1.hdf");
        // Opening for writing creates the empty granule; the file is closed when the function
        // returns.
        QVERIFY(file.open(QIODevice::WriteOnly));
        h.start();
        h.type("txtSourceDir", QDir::toNativeSeparators(temp->path()) + QDir::separator());
        h.type("txtMRTDir", QStringLiteral("/opt/mrt/bin/"));
        h.chooseProduct(QStringLiteral("MOD14"));
        h.choose("cmbScript", QStringLiteral("POSIX shell"));
    }
    // Gives a marker text when the file can't be opened. The checks then fail as usual, and their
    // message shows that no file was written instead of an empty line. The file is read as raw
    // bytes, so line ends are not converted.
    QString parameterFile() const {
        QFile file(temp->path() + "/2009-001/A1.prm");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                              : QStringLiteral("<no parameter file>");
    }
    void createBatchAndExpectDone() {
        // Cleared so that the count below is that of this click alone.
        h.messages.shown.clear();
        h.click("start");
        QCOMPARE(h.messages.shown.size(), std::size_t{1});
        QVERIFY2(!h.messages.shown.front().error, qPrintable(h.messages.shown.front().details));
    }

    Harness h;
    std::unique_ptr<QTemporaryDir> temp;

private slots:
    void init() {
        // Runs before each test function, so no test sees the granule or parameter file of
        // another.
        temp = std::make_unique<QTemporaryDir>();
        QVERIFY(temp->isValid());
    }

    void defaultsAreNearestAndWgs84AndTheDesignedAlbers() {
        // Nothing is stored at this start, so the window shows its own defaults.
        h.start();
        QCOMPARE(h.find<QComboBox>("cmbResampling")->currentText(), QStringLiteral("Nearest"));
        QCOMPARE(h.find<QComboBox>("cmbDatum")->currentText(), QStringLiteral("WGS84"));
        QVERIFY(h.find<QRadioButton>("optAlbers")->isChecked());
        for (const char* option : {"optUtm", "optLaea", "optPolar"}) {
            QVERIFY(!h.find<QRadioButton>(option)->isChecked());
        }
    }

    void listsStoreTheChoiceAndTheNextStartRestoresIt_data() {
        // The list's name is a QByteArray because find() and choose() are given a plain character
        // pointer, which constData() yields.
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        // The rows leave out Nearest and WGS84: those show without a stored value, so they could
        // not prove that a choice was restored.
        QTest::newRow("bilinear") << QByteArray("cmbResampling") << QStringLiteral("Bilinear")
                                  << QStringLiteral("Resampling") << QStringLiteral("bilinear");
        QTest::newRow("cubic") << QByteArray("cmbResampling") << QStringLiteral("Cubic")
                               << QStringLiteral("Resampling") << QStringLiteral("cubic");
        QTest::newRow("nad27") << QByteArray("cmbDatum") << QStringLiteral("NAD27")
                               << QStringLiteral("Datum") << QStringLiteral("nad27");
        QTest::newRow("wgs72") << QByteArray("cmbDatum") << QStringLiteral("WGS72")
                               << QStringLiteral("Datum") << QStringLiteral("wgs72");
    }
    void listsStoreTheChoiceAndTheNextStartRestoresIt() {
        QFETCH(QByteArray, list);
        QFETCH(QString, entry);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        h.start();
        h.choose(list.constData(), entry);
        // The column picks one of two literals and is not passed on itself; any text but "Datum"
        // means "Resampling".
        const SettingKey setting{"Projection", key == "Datum" ? "Datum" : "Resampling"};
        QCOMPARE(QString::fromStdString(h.stored(setting)), stored);
        h.restart();
        QCOMPARE(h.find<QComboBox>(list.constData())->currentText(), entry);
    }

    void anUnknownStoredMethodStartsAtNearest() {
        // "lanczos" matches no entry of the list, which must then fall back to its default and not
        // show an empty choice.
        h.start({{keys::Resampling, "lanczos"}});
        QCOMPARE(h.find<QComboBox>("cmbResampling")->currentText(), QStringLiteral("Nearest"));
    }

    void parametersWindowStoresOnOkAndShowsThemAgain() {
        h.start();
        h.click("cmdProjectionParams");
        QVERIFY(dialog() != nullptr && dialog()->isVisible());
        typeInDialog("txtLatitudeOfOrigin", QStringLiteral("52"));
        typeInDialog("txtFalseNorthing", QStringLiteral("3210000"));
        // The minus signs of -23 and -71 must come through the field and the store unchanged.
        typeInDialog("txtUtmZone", QStringLiteral("-23"));
        typeInDialog("txtTrueScale", QStringLiteral("-71"));
        typeInDialog("txtCrs", QStringLiteral("EPSG:3035"));
        clickInDialog("cmdOK");
        // OK hides the dialog without deleting it, which is why dialog() can still be used here.
        QVERIFY(!dialog()->isVisible());
        QCOMPARE(h.stored(keys::LatitudeOfOrigin), std::string("52"));
        QCOMPARE(h.stored(keys::FalseNorthing), std::string("3210000"));
        QCOMPARE(h.stored(keys::UtmZone), std::string("-23"));
        QCOMPARE(h.stored(keys::LatitudeOfTrueScale), std::string("-71"));
        QCOMPARE(h.stored(keys::Crs), std::string("EPSG:3035"));
        h.restart();
        // The fields belong to the dialog, so it has to be opened again before the restored zone
        // can be read.
        h.click("cmdProjectionParams");
        QCOMPARE(dialog()->findChild<QLineEdit*>("txtUtmZone")->text(), QStringLiteral("-23"));
    }

    void cancelStoresNothing() {
        h.start();
        h.click("cmdProjectionParams");
        typeInDialog("txtUtmZone", QStringLiteral("33"));
        clickInDialog("cmdCancel");
        // Asks whether the key exists, as an empty stored value would also count as something
        // written.
        QVERIFY(!h.store.contains(keys::UtmZone));
    }

    void createBatchWritesUtmWithItsZoneDatumAndMethod() {
        startOnSourceFolder();
        h.click("optUtm");
        h.choose("cmbResampling", QStringLiteral("Bilinear"));
        h.choose("cmbDatum", QStringLiteral("NAD83"));
        h.click("cmdProjectionParams");
        typeInDialog("txtUtmZone", QStringLiteral("-23"));
        // The zone counts only once OK has stored it, so this click must come before the batch is
        // created.
        clickInDialog("cmdOK");
        createBatchAndExpectDone();
        const QString text = parameterFile();
        // One string over two lines checks their order as well as their values, and the "\n" would
        // not match a "\r\n".
        QVERIFY2(text.contains(QStringLiteral("RESAMPLING_TYPE = BILINEAR\n"
                                              "OUTPUT_PROJECTION_TYPE = UTM\n")),
                 qPrintable(text));
        // The zone must directly follow the datum, with the sign it was typed with.
        QVERIFY2(text.contains(QStringLiteral("DATUM = NAD83\nUTM_ZONE = -23\n")),
                 qPrintable(text));
    }

    void createBatchRefusesUtmWithoutZoneAndArea() {
        startOnSourceFolder();
        // Neither a zone nor an area has been given at this point, so the run has nothing to place
        // UTM by and must report an error.
        h.click("optUtm");
        h.messages.shown.clear();
        h.click("start");
        QCOMPARE(h.messages.shown.size(), std::size_t{1});
        QVERIFY(h.messages.shown.front().error);
        QVERIFY2(h.messages.shown.front().details.contains(QStringLiteral("UTM needs a zone")),
                 qPrintable(h.messages.shown.front().details));
    }

    void polarAndLambertOptionsAreExclusiveWithTheDesignedOnes() {
        h.start();
        // The clicks form a chain, Albers to polar to geographic to Lambert, and each check looks
        // at the option that was just left. Geographic comes before Lambert on purpose, so that
        // the resolution list has to change back.
        h.click("optPolar");
        QVERIFY(!h.find<QRadioButton>("optAlbers")->isChecked());
        h.click("optGeogr");
        QVERIFY(!h.find<QRadioButton>("optPolar")->isChecked());
        h.click("optLaea");
        QVERIFY(!h.find<QRadioButton>("optGeogr")->isChecked());
        // Metres again, after the degrees of geographic.
        QCOMPARE(h.find<QComboBox>("cmbRes")->itemText(0), QStringLiteral("250"));
    }

    // Under QUARVEL_SCREENSHOTS the projection parameters window is saved as a picture for the
    // manual.
    void screenshot() {
        const QByteArray folder = qgetenv("QUARVEL_SCREENSHOTS");
        // An unset variable and an empty one both skip the test, so a normal run writes no
        // picture.
        if (folder.isEmpty()) {
            QSKIP("QUARVEL_SCREENSHOTS not set");
        }
        h.start();
        h.click("optUtm");
        h.click("cmdProjectionParams");
        typeInDialog("txtUtmZone", QStringLiteral("35"));
        // Lets pending events, such as painting, run before the picture is taken.
        QTest::qWait(50);
        // save() makes no folders and returns false on failure, so a folder that does not exist
        // fails the test.
        QVERIFY(dialog()->grab().save(QString::fromLocal8Bit(folder) + "/projection-window.png"));
    }
};

QTEST_MAIN(ProjectionChoicesWindowTest)
#include "ProjectionChoicesWindowTest.moc"
