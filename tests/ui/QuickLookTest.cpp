/*
 * Checks the picture that QuickLookImage makes of a RasterBand: greys stretched between the 2nd
 * and 98th percentiles, nodata transparent, and a null image where there is nothing to show.
 * Positions builds bands whose values are known from their place, and Grey works out the expected
 * level separately from the code under test. With the GDAL reader built in, a GeoTIFF is also
 * written, read back at half size and drawn, so that reader and picture are checked together.
 */
#include "ui/QuickLook.h"

#ifdef QUARVEL_WITH_GDAL_READER
#include "granule/GdalRasterReader.h"

#include <gdal.h>

#include <QTemporaryDir>
#endif

#include <QTest>

#include <cmath>

using namespace quarvel;

namespace {

// A band whose values are their position: x + width * y.
RasterBand Positions(int width, int height) {
    RasterBand band;
    band.width = width;
    band.height = height;
    for (int i = 0; i < width * height; ++i) {
        band.values.push_back(i);
    }
    return band;
}

// The grey expected for a value: Grey(50, 2, 97) is 48 / 95 * 255 = 128.8, so 129. Values outside
// the range clamp to 0 or 255; low and high must differ, as their difference is the divisor.
int Grey(double value, double low, double high) {
    return static_cast<int>(std::lround(std::clamp((value - low) / (high - low), 0.0, 1.0) * 255));
}

} // namespace

class QuickLookTest : public QObject {
    Q_OBJECT

private slots:
    void stretchedBetweenThePercentilesNodataTransparent();
    void nothingToShow_data();
    void nothingToShow();
    void aFlatBandIsBlack();
#ifdef QUARVEL_WITH_GDAL_READER
    void quickLookOfAWrittenOutput();
#endif
};

void QuickLookTest::stretchedBetweenThePercentilesNodataTransparent() {
    RasterBand band = Positions(10, 10);
    band.nodata = -9999;
    // Index 55 is pixel (5, 5). Were it counted among the values, rank 2 would hold 1 instead of 2
    // and the greys would shift.
    band.values[55] = -9999;
    const QImage image = QuickLookImage(band);
    QCOMPARE(image.size(), QSize(10, 10));
    // 99 values 0..99 without 55: the 2nd percentile (rank 2) is 2, the 98th (rank 96) is 97.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int value = x + 10 * y;
            if (value == 55) {
                QCOMPARE(qAlpha(pixel), 0);
                continue;
            }
            QCOMPARE(qAlpha(pixel), 255);
            QCOMPARE(qRed(pixel), Grey(value, 2, 97));
            QCOMPARE(qGreen(pixel), qRed(pixel));
        }
    }
    // The pixels holding 2 and 97, the two ends of the stretch, checked against plain numbers and
    // not through Grey.
    QCOMPARE(qRed(image.pixel(2, 0)), 0);
    QCOMPARE(qRed(image.pixel(7, 9)), 255);
}

void QuickLookTest::nothingToShow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("allNodata");
    QTest::newRow("empty band") << 0 << 0 << false;
    QTest::newRow("nodata only") << 4 << 3 << true;
}

void QuickLookTest::nothingToShow() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, allNodata);
    RasterBand band = Positions(width, height);
    if (allNodata) {
        // The size stays 4 x 3, so this row tests a band that has pixels but no value to stretch.
        band.values.assign(band.values.size(), 7);
        band.nodata = 7;
    }
    QVERIFY(QuickLookImage(band).isNull());
}

void QuickLookTest::aFlatBandIsBlack() {
    RasterBand band = Positions(3, 3);
    // Both percentiles are 42, a range of zero that Grey cannot divide by, hence the literal
    // expectations below.
    band.values.assign(9, 42);
    const QImage image = QuickLookImage(band);
    QCOMPARE(qRed(image.pixel(1, 1)), 0);
    QCOMPARE(qAlpha(image.pixel(1, 1)), 255);
}

#ifdef QUARVEL_WITH_GDAL_READER
void QuickLookTest::quickLookOfAWrittenOutput() {
    // A GeoTIFF of 200 x 100 int16 pixels holding x + 200 * (y / 50): two rows of ramps, with
    // the first two columns nodata.
    QTemporaryDir temp;
    const QByteArray path = (temp.path() + QStringLiteral("/A_res.sur_refl_b01.tif")).toLocal8Bit();
    // Drivers must be registered before GTiff can be looked up by name.
    GDALAllRegister();
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("GTiff"), path.constData(), 200, 100, 1, GDT_Int16, nullptr);
    QVERIFY(dataset != nullptr);
    std::vector<std::int16_t> values(200 * 100);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            // y / 50 is integer division: pixel (10, 60) holds 10 + 200 = 210.
            values[y * 200 + x] = static_cast<std::int16_t>(x < 2 ? -28672 : x + 200 * (y / 50));
        }
    }
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    GDALSetRasterNoDataValue(band, -28672);
    QCOMPARE(GDALRasterIO(band, GF_Write, 0, 0, 200, 100, values.data(), 200, 100, GDT_Int16, 0, 0),
             CE_None);
    // Closing flushes the pixels to disk, so it has to come before the reader opens the path.
    GDALClose(dataset);

    const GdalRasterReader reader;
    // Halved: every second column and row.
    const RasterBand read = reader.readFirstBand(path.toStdString(), 100);
    QCOMPARE(read.width, 100);
    QCOMPARE(read.height, 50);
    QVERIFY(read.nodata.has_value());
    QCOMPARE(*read.nodata, -28672.0);
    const QImage image = QuickLookImage(read);
    QCOMPARE(image.size(), QSize(100, 50));
    // What was read: nodata in the first column, the ramps elsewhere, each at its source pixel.
    std::vector<double> counted;
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            const double value = read.values[y * 100 + x];
            if (x == 0) {
                QCOMPARE(value, -28672.0);
                QCOMPARE(qAlpha(image.pixel(x, y)), 0);
                continue;
            }
            // The source pixel under the centre of the halved one: x = 1 gives 3. The tolerance of
            // 1 also admits column 2.
            const int sourceX = static_cast<int>(std::floor((x + 0.5) * 2));
            const int sourceY = static_cast<int>(std::floor((y + 0.5) * 2));
            QVERIFY2(std::abs(value - (sourceX + 200 * (sourceY / 50))) <= 1,
                     qPrintable(QStringLiteral("%1 at %2,%3").arg(value).arg(x).arg(y)));
            counted.push_back(value);
        }
    }
    std::sort(counted.begin(), counted.end());
    // 99 columns of 50 rows give 4950 values, so the ranks are 99 and 4850.
    const double low = counted[std::lround(0.02 * (counted.size() - 1))];
    const double high = counted[std::lround(0.98 * (counted.size() - 1))];
    for (const QPoint at : {QPoint(1, 0), QPoint(50, 10), QPoint(99, 49), QPoint(30, 40)}) {
        QCOMPARE(qRed(image.pixel(at)), Grey(read.values[at.y() * 100 + at.x()], low, high));
    }
    // A file that is not there gives a band without values, not an exception.
    QVERIFY(reader.readFirstBand(temp.path().toStdString() + "/none.tif", 100).values.empty());
}
#endif

QTEST_GUILESS_MAIN(QuickLookTest)
#include "QuickLookTest.moc"
