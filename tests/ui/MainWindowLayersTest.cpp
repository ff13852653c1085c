#include "UiTestSupport.h"
#include "core/GranuleError.h"
#include "core/GranuleReader.h"
#include "ui/LayerList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace quarvel;
using namespace quarvel::testing;

namespace {

GranuleInfo Granule(const std::string& product, std::vector<std::string> names) {
    GranuleInfo info;
    info.product = product;
    info.grids = {"G"};
    for (std::string& name : names) {
        info.layers.push_back({std::move(name), "G", "int16", 240, 240});
    }
    return info;
}

// MOD09Q1 of collection 6: one layer more than the product table knows.
GranuleInfo Mod09q1C6() {
    return Granule("MOD09Q1",
                   {"sur_refl_b01", "sur_refl_b02", "sur_refl_qc_250m", "sur_refl_state_250m"});
}

// Answers by file name; a name it does not know cannot be opened. While held, every read
// waits until the test lets it go, and each read keeps the thread it ran on.
class HeldReader : public GranuleReader {
public:
    GranuleInfo read(const std::string& path) const override {
        std::unique_lock<std::mutex> lock(mutex_);
        threads.push_back(std::this_thread::get_id());
        released_.wait(lock, [this] { return !held_; });
        const std::string name = path.substr(path.find_last_of("/\\") + 1);
        const auto it = granules.find(name);
        if (it == granules.end()) {
            throw GranuleError(GranuleError::Reason::CannotOpen, path, "truncated");
        }
        return it->second;
    }
    void hold() {
        const std::lock_guard<std::mutex> lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    std::size_t reads() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return threads.size();
    }

    std::map<std::string, GranuleInfo> granules;
    mutable std::vector<std::thread::id> threads;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    bool held_ = false;
};

QStringList TickedBoxes(const QWidget* list) {
    QStringList ticked;
    for (const QCheckBox* box : list->findChildren<QCheckBox*>()) {
        ticked << (box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return ticked;
}

} // namespace

class MainWindowLayersTest : public QObject {
    Q_OBJECT

private:
    Harness h;
    HeldReader reader;
    std::unique_ptr<QTemporaryDir> temp;
    std::unique_ptr<MainWindow> window;

    // A source folder with one subfolder holding `granule` (an empty file: the reader answers
    // for it), and a new window over an empty store with the reader.
    MainWindow& startWith(const QString& granule) {
        temp = std::make_unique<QTemporaryDir>();
        QDir(temp->path()).mkpath(QStringLiteral("2009-001"));
        QFile file(temp->path() + QStringLiteral("/2009-001/") + granule);
        file.open(QIODevice::WriteOnly);
        file.write("x");
        file.close();
        window.reset();
        h.start();
        h.window.reset();
        window = std::make_unique<MainWindow>(h.store, h.dialogs(), &reader);
        window->show();
        return *window;
    }
    template <typename Control> Control* find(const char* name) {
        return Find<Control>(window.get(), name);
    }
    // Types the source folder and confirms it with Return.
    void confirmSource() {
        auto* box = find<QLineEdit>("txtSourceDir");
        box->clear();
        QTest::keyClicks(box, temp->path());
        QTest::keyClick(box, Qt::Key_Return);
    }
    QString note() { return find<QLabel>("lblLayerNote")->text(); }
    QString bands() { return find<QLineEdit>("txtBands")->text(); }

private slots:
    void init() {
        reader.release();
        reader.granules.clear();
        reader.threads.clear();
    }
    void cleanup() {
        reader.release();
        window.reset();
    }

    void boxesFollowTheProductOfTheFile() {
        reader.granules["MOD09Q1.hdf"] = Mod09q1C6();
        MainWindow& w = startWith(QStringLiteral("MOD09Q1.hdf"));
        confirmSource();
        QTRY_COMPARE(find<LayerList>("lstLayers")->count(), std::size_t{4});
        QVERIFY(find<LayerList>("lstLayers")->isVisible());
        // Chosen as a user would: the table's pattern and the stored product follow.
        QCOMPARE(find<QComboBox>("cmbImgType")->currentText(), QStringLiteral("MOD09Q1"));
        QCOMPARE(bands(), QStringLiteral("1 1 1"));
        QCOMPARE(h.stored(keys::MODType), std::string("MOD09Q1"));
        QCOMPARE(h.stored(keys::Bands), std::string("1 1 1"));
        // The file's four layers, not the table's three.
        QCOMPARE(w.productBandCount(), std::size_t{4});
        QCOMPARE(TickedBoxes(find<LayerList>("lstLayers")), QStringList({"1", "1", "1", "0"}));
        QCOMPARE(note(), QStringLiteral("MOD09Q1: 4 layers, read from MOD09Q1.hdf"));
        QCOMPARE(find<QCheckBox>("chkLayer4")->text(),
                 QStringLiteral("4  sur_refl_state_250m  (int16, 240 × 240)"));
    }

    // The window keeps its size as the list appears, grows to thirteen layers or goes, so no
    // button moves under the pointer; a long note wraps within the window.
    void windowKeepsItsSizeAsLayersAppear() {
        const QString longName = QStringLiteral("MOD09Q1.A2009001.h20v02.006.2015140090806.hdf");
        reader.granules[longName.toStdString()] = Mod09q1C6();
        MainWindow& w = startWith(longName);
        QTest::qWait(0);
        const QSize before = w.size();
        const QPoint start = find<QPushButton>("start")->mapTo(&w, QPoint(0, 0));
        confirmSource();
        QTRY_COMPARE(find<LayerList>("lstLayers")->count(), std::size_t{4});
        QTest::qWait(0);
        QCOMPARE(w.size(), before);
        QCOMPARE(find<QPushButton>("start")->mapTo(&w, QPoint(0, 0)), start);

        auto* label = find<QLabel>("lblLayerNote");
        QVERIFY(label->text().endsWith(longName));
        QVERIFY(label->wordWrap());
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(label->heightForWidth(label->width()))
                                .arg(label->height())));
        QVERIFY(label->geometry().right() < w.width());

        std::vector<std::string> thirteen;
        for (int i = 1; i <= 13; ++i) {
            thirteen.push_back("sur_refl_b" + std::to_string(i) + "_with_a_long_layer_name");
        }
        reader.granules["MOD09A1.hdf"] = Granule("MOD09A1", thirteen);
        QFile::rename(temp->path() + "/2009-001/" + longName,
                      temp->path() + "/2009-001/MOD09A1.hdf");
        auto* box = find<QLineEdit>("txtSourceDir");
        box->setText(temp->path() + QStringLiteral("/"));
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE(find<LayerList>("lstLayers")->count(), std::size_t{13});
        QTest::qWait(0);
        QCOMPARE(w.size(), before);
        QCOMPARE(find<QPushButton>("start")->mapTo(&w, QPoint(0, 0)), start);
    }

    // Under QUARVEL_SCREENSHOTS the window, before and after the layers are read, is saved as
    // pictures for the manual.
    void screenshots() {
        const QByteArray folder = qgetenv("QUARVEL_SCREENSHOTS");
        if (folder.isEmpty()) {
            QSKIP("QUARVEL_SCREENSHOTS not set");
        }
        reader.granules["MOD09Q1.A2009001.h20v02.006.2015140090806.hdf"] = Mod09q1C6();
        MainWindow& w = startWith(QStringLiteral("MOD09Q1.A2009001.h20v02.006.2015140090806.hdf"));
        find<QLineEdit>("txtMRTDir")->setText(QStringLiteral("/opt/mrt/bin/"));
        QTest::qWait(50);
        QVERIFY(w.grab().save(QString::fromLocal8Bit(folder) + "/main-window.png"));
        confirmSource();
        QTRY_COMPARE(find<LayerList>("lstLayers")->count(), std::size_t{4});
        QTest::qWait(50);
        QVERIFY(w.grab().save(QString::fromLocal8Bit(folder) + "/main-window-layers.png"));
    }

    void tickingBoxesWritesThePattern() {
        reader.granules["A.hdf"] = Mod09q1C6();
        startWith(QStringLiteral("A.hdf"));
        confirmSource();
        QTRY_COMPARE(find<LayerList>("lstLayers")->count(), std::size_t{4});
        QTest::mouseClick(find<QCheckBox>("chkLayer2"), Qt::LeftButton);
        QCOMPARE(bands(), QStringLiteral("1 0 1 0"));
        QTest::mouseClick(find<QCheckBox>("chkLayer4"), Qt::LeftButton);
        QCOMPARE(bands(), QStringLiteral("1 0 1 1"));
    }

    void editingThePatternTicksTheBoxes_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("ticked");
        QTest::newRow("spaced") << "0 1 0 1" << QStringList({"0", "1", "0", "1"});
        QTest::newRow("unspaced") << "0011" << QStringList({"0", "0", "1", "1"});
        QTest::newRow("short pattern leaves the rest") << "1" << QStringList({"1", "0", "0", "0"});
        QTest::newRow("long pattern cut") << "0 0 0 1 1 1" << QStringList({"0", "0", "0", "1"});
        QTest::newRow("only 1 selects") << "2 1 x 1" << QStringList({"0", "1", "0", "1"});
        QTest::newRow("empty") << "" << QStringList({"0", "0", "0", "0"});
    }
    void editingThePatternTicksTheBoxes() {
        QFETCH(QString, typed);
        QFETCH(QStringList, ticked);
        reader.granules["A.hdf"] = Mod09q1C6();
        startWith(QStringLiteral("A.hdf"));
        confirmSource();
        QTRY_COMPARE(find<LayerList>("lstLayers")->count(), std::size_t{4});
        auto* box = find<QLineEdit>("txtBands");
        box->clear();
        QTest::keyClicks(box, typed);
        QCOMPARE(TickedBoxes(find<LayerList>("lstLayers")), ticked);
        // Ticking from the text leaves the text as typed.
        QCOMPARE(bands(), typed);
    }

    // A product the list does not offer: nothing is chosen for it, and the count is the
    // file's.
    void productOutsideTheTable() {
        reader.granules["X.hdf"] = Granule("MYD21A2", {"LST", "QC", "Emis_29"});
        MainWindow& w = startWith(QStringLiteral("X.hdf"));
        find<QLineEdit>("txtBands")->setText(QStringLiteral("1 0"));
        confirmSource();
        QTRY_COMPARE(find<LayerList>("lstLayers")->count(), std::size_t{3});
        QCOMPARE(w.productBandCount(), std::size_t{3});
        // Offered after the list's own entries, chosen, and stored as a choice of the list is;
        // the pattern typed stays, as the table has none for it.
        auto* list = find<QComboBox>("cmbImgType");
        QCOMPARE(list->count(), 9);
        QCOMPARE(list->itemText(7), QStringLiteral("MCD45A1"));
        QCOMPARE(list->currentText(), QStringLiteral("MYD21A2"));
        QCOMPARE(bands(), QStringLiteral("1 0"));
        QCOMPARE(h.stored(keys::MODType), std::string("MYD21A2"));
        QCOMPARE(TickedBoxes(find<LayerList>("lstLayers")), QStringList({"1", "0", "0"}));
        QCOMPARE(note(), QStringLiteral("MYD21A2: 3 layers, read from X.hdf"));
        QCOMPARE(w.productBandCount(), std::size_t{3});
        // Read again, it is offered once.
        find<QLineEdit>("txtSourceDir")->setText(find<QLineEdit>("txtSourceDir")->text() + "/");
        confirmSource();
        QTest::qWait(100);
        QCOMPARE(list->count(), 9);
    }

    void unreadableGranuleLeavesTheWindowWithANote() {
        MainWindow& w = startWith(QStringLiteral("broken.hdf"));
        find<QLineEdit>("txtBands")->setText(QStringLiteral("1 0 1"));
        confirmSource();
        QTRY_VERIFY(note().startsWith(QStringLiteral("Layers not read")));
        const QString path = QDir(temp->path()).filePath(QStringLiteral("2009-001/broken.hdf"));
        QCOMPARE(note(), QStringLiteral("Layers not read: cannot open the granule as an HDF file: "
                                        "\"%1\" (truncated)")
                             .arg(path));
        QVERIFY(!find<LayerList>("lstLayers")->isVisible());
        QCOMPARE(w.productBandCount(), std::size_t{0});
        QCOMPARE(bands(), QStringLiteral("1 0 1"));
        QCOMPARE(find<QComboBox>("cmbImgType")->currentIndex(), -1);
    }

    void folderWithoutGranulesGetsANote() {
        startWith(QStringLiteral("notes.txt"));
        confirmSource();
        QTRY_COMPARE(note(), QStringLiteral("Layers not read: the folder holds no granule"));
        QCOMPARE(reader.reads(), std::size_t{0});
    }

    // The read runs on another thread: the window answers clicks and typing meanwhile, and
    // shows the layers once the reader lets go.
    void readingLeavesTheWindowResponsive() {
        reader.granules["A.hdf"] = Mod09q1C6();
        startWith(QStringLiteral("A.hdf"));
        reader.hold();
        confirmSource();
        QTRY_COMPARE(reader.reads(), std::size_t{1});
        QCOMPARE(note(), QStringLiteral("Reading the layers of the first granule..."));

        auto* overwrite = find<QCheckBox>("chkOverwrite");
        // On its box: a check box that spans the window takes clicks on its box and text only.
        QTest::mouseClick(overwrite, Qt::LeftButton, {}, QPoint(8, overwrite->height() / 2));
        QVERIFY(overwrite->isChecked());
        QTest::keyClicks(find<QLineEdit>("txtBands"), QStringLiteral("1 1"));
        QCOMPARE(bands(), QStringLiteral("1 1"));
        QCOMPARE(find<LayerList>("lstLayers")->count(), std::size_t{0});
        QVERIFY(reader.threads.front() != std::this_thread::get_id());

        reader.release();
        QTRY_COMPARE(find<LayerList>("lstLayers")->count(), std::size_t{4});
    }

    // Return, then leaving the box, confirm one folder: it is read once.
    void oneFolderIsReadOnce() {
        reader.granules["A.hdf"] = Mod09q1C6();
        startWith(QStringLiteral("A.hdf"));
        confirmSource();
        QTRY_COMPARE(find<LayerList>("lstLayers")->count(), std::size_t{4});
        find<QCheckBox>("chkMosaic")->setFocus();
        QTest::qWait(50);
        QCOMPARE(reader.reads(), std::size_t{1});
    }

    void pickedFolderIsRead() {
        reader.granules["A.hdf"] = Mod09q1C6();
        startWith(QStringLiteral("A.hdf"));
        h.folderPicker.confirm = true;
        h.folderPicker.first = temp->path();
        h.folderPicker.reference = temp->path();
        QTest::mouseClick(find<QPushButton>("cmdBrowseSourceDir"), Qt::LeftButton);
        QTRY_COMPARE(find<LayerList>("lstLayers")->count(), std::size_t{4});
    }
};

QTEST_MAIN(MainWindowLayersTest)
#include "MainWindowLayersTest.moc"
