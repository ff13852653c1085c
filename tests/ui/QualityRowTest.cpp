// The main window's quality row: the "Quality" list, "Physical values" and the index list,
// what a run takes from them and what the next start shows.

#include "ui/QualityRow.h"
#include "UiTestSupport.h"
#include "settings/SettingsKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace quarvel;
using namespace quarvel::testing;

// The tests set the row's widgets or the stored values and then read runSettings().quality, so no
// batch has to be created. The row works with GDAL and is greyed for MRT, which is why most starts
// store the engine "gdal".
class QualityRowTest : public QObject {
    Q_OBJECT

private slots:
    void choicesReachTheRun_data() {
        // "quality" and "index" are the entries as shown; "qualityKey" and "indexKey" are the
        // texts the run receives for them. "No mask" and "No index" both become empty text.
        QTest::addColumn<QString>("quality");
        QTest::addColumn<bool>("physical");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("qualityKey");
        QTest::addColumn<QString>("indexKey");
        QTest::newRow("nothing") << "No mask" << false << "No index"
                                 << ""
                                 << "";
        QTest::newRow("good, physical") << "Good" << true << "No index"
                                        << "good"
                                        << "";
        QTest::newRow("good and marginal, NDVI") << "Good and marginal" << false << "NDVI"
                                                 << "good-marginal"
                                                 << "ndvi";
        // One entry stands for three indices and reaches the run as a list with commas and no
        // blanks.
        QTest::newRow("every index") << "No mask" << true << "NDVI, EVI and NDWI"
                                     << ""
                                     << "ndvi,evi,ndwi";
    }

    void choicesReachTheRun() {
        QFETCH(QString, quality);
        QFETCH(bool, physical);
        QFETCH(QString, index);
        QFETCH(QString, qualityKey);
        QFETCH(QString, indexKey);
        MainWindow& w = h.start({{keys::Engine, "gdal"}});
        h.choose("cmbQuality", quality);
        // The box starts unticked, so it is clicked just for the rows that want it ticked.
        if (physical) {
            auto* box = h.find<QCheckBox>("chkPhysical");
            // Aims at the tick box near the left edge. The middle of a wide widget can lie beyond
            // the label, where a click changes nothing. With a height of 20 the point is (8, 10).
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        }
        h.choose("cmbIndex", index);
        // Taken after the last choice, as the result is a copy that later clicks would not change.
        const QualityChoices choices = w.runSettings().quality;
        QCOMPARE(QString::fromStdString(choices.quality), qualityKey);
        QCOMPARE(choices.physical, physical);
        QCOMPARE(QString::fromStdString(choices.indices), indexKey);
    }

    void aTypedRuleIsTheChoice() {
        MainWindow& w = h.start({{keys::Engine, "gdal"}});
        auto* list = h.find<QComboBox>("cmbQuality");
        // The list can be edited; without clearing it first, the rule would be added to the entry
        // already shown.
        list->lineEdit()->clear();
        QTest::keyClicks(list->lineEdit(), QStringLiteral("0-1=0,2-5<=2"));
        // A rule that is no entry of the list reaches the run exactly as typed.
        QCOMPARE(QString::fromStdString(w.runSettings().quality.quality),
                 QStringLiteral("0-1=0,2-5<=2"));
    }

    void storedChoicesShowAtTheNextStart() {
        // Two kinds of value are restored: the mask is a rule without an entry and shows as it is,
        // while "evi" shows as the entry "EVI".
        h.start({{keys::Engine, "gdal"},
                 {keys::QualityMask, "0-1<=1,15=0"},
                 {keys::QualityPhysical, "1"},
                 {keys::QualityIndices, "evi"}});
        QCOMPARE(h.find<QComboBox>("cmbQuality")->currentText(), QStringLiteral("0-1<=1,15=0"));
        QVERIFY(h.find<QCheckBox>("chkPhysical")->isChecked());
        QCOMPARE(h.find<QComboBox>("cmbIndex")->currentText(), QStringLiteral("EVI"));

        h.choose("cmbQuality", QStringLiteral("Good"));
        h.choose("cmbIndex", QStringLiteral("No index"));
        // As a run stores them (the run's writes: CreateBatchWindowTest).
        static_cast<QualityRow*>(h.find<QWidget>("qualityRow"))->store(h.store);
        QCOMPARE(h.stored(keys::QualityMask), std::string("good"));
        // The box was not touched after the start, so store() must write its restored state back.
        QCOMPARE(h.stored(keys::QualityPhysical), std::string("1"));
        // "No index" replaces the stored "evi" with empty text, which the next start turns back
        // into "No index".
        QCOMPARE(h.stored(keys::QualityIndices), std::string());
        h.restart();
        QCOMPARE(h.find<QComboBox>("cmbQuality")->currentText(), QStringLiteral("Good"));
        QCOMPARE(h.find<QComboBox>("cmbIndex")->currentText(), QStringLiteral("No index"));
    }

    void greyedForMrtAndThenAsksForNothing() {
        MainWindow& w = h.start({{keys::Engine, "mrt"}, {keys::QualityMask, "good"}});
        QVERIFY(!h.find<QComboBox>("cmbQuality")->isEnabled());
        // The mask "good" is stored, yet a greyed row must ask the run for nothing.
        QVERIFY(!w.runSettings().quality.any());
        h.choose("cmbEngine", QStringLiteral("GDAL"));
        QVERIFY(h.find<QComboBox>("cmbQuality")->isEnabled());
        QVERIFY(h.find<QCheckBox>("chkPhysical")->isEnabled());
        // The stored mask was kept while the row was greyed and counts again once GDAL is chosen,
        // without a restart.
        QCOMPARE(QString::fromStdString(w.runSettings().quality.quality), QStringLiteral("good"));
    }

private:
    Harness h;
};

QTEST_MAIN(QualityRowTest)
#include "QualityRowTest.moc"
