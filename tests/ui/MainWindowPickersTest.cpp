/*
 * Clicks the main window's two browse buttons against fake pickers and checks the path field and
 * the settings log afterwards. The data functions feed rows to the test functions they are named
 * after. A test starts the harness with a stored value, loads the fake's answers, clears the log
 * and then clicks, so the log holds just what the click caused.
 */
#include "UiTestSupport.h"

#include <QDir>
#include <QTest>

using namespace quarvel;
using namespace quarvel::testing;

namespace {

#ifdef Q_OS_WIN
// Compared to the character, with the two blanks before the last bracket. The pattern in the last
// brackets is what differs by platform.
const QString Filter =
    QStringLiteral("MODIS Reprojection tool's resample (resample.exe)  (resample.exe)");
#else
const QString Filter =
    QStringLiteral("MODIS Reprojection tool's resample (resample.exe)  (resample)");
#endif

// A path in the platform's form, written with "/" here.
QString Native(const char* path) {
    // On Windows "/data/modis/" becomes "\data\modis\"; elsewhere the text stays as it is, so one
    // row serves all platforms.
    return QDir::toNativeSeparators(QString::fromLatin1(path));
}

} // namespace

class MainWindowPickersTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests and rows, as Qt Test runs them on one object. State left by an earlier
    // row has to be reset before the click.
    Harness h;

private slots:
    void mrtPicker_data();
    void mrtPicker();
    void mrtPickerCancelledChangesNothing();
    void sourcePicker_data();
    void sourcePicker();
};

void MainWindowPickersTest::mrtPicker_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("folder");

    QTest::newRow("resample in the bin folder")
        << "/opt/MRT/bin/resample" << Native("/opt/MRT/bin/");
    // The name is cut at the last separator, not by a fixed length: dropping the eight letters of
    // "resample" from this path would leave "/tools/m".
    QTest::newRow("other program keeps its whole folder")
        << "/tools/mrtmosaic" << Native("/tools/");
    // Qt's file dialog gives "/" on Windows too, while the field and the store take the native
    // form.
    QTest::newRow("Windows path as the dialog gives it")
        << "C:/MRT/bin/resample.exe" << Native("C:/MRT/bin/");
}

void MainWindowPickersTest::mrtPicker() {
    QFETCH(QString, chosen);
    QFETCH(QString, folder);

    // The stored folder differs from the expected ones, so a field that merely kept its first
    // value fails.
    h.start({{keys::Resample, "/old/"}});
    h.filePicker.answer = chosen;
    h.store.clearLog();

    h.click("cmdBrowseMRT");

    QCOMPARE(h.filePicker.filters, QStringList{Filter});
    QCOMPARE(h.text("txtMRTDir"), folder);
    // The whole log is compared: one write, no read, and the same text as in the field.
    QCOMPARE(h.log(), QStringList{"write Files/Resample=" + folder});
}

void MainWindowPickersTest::mrtPickerCancelledChangesNothing() {
    h.start({{keys::Resample, "/old/"}});
    // Differs from the stored "/old/", which shows that a cancel neither empties the field nor
    // loads the stored folder again.
    h.type("txtMRTDir", QStringLiteral("/typed/"));
    // Empty text is how a file picker reports a cancel.
    h.filePicker.answer.clear();
    h.store.clearLog();

    h.click("cmdBrowseMRT");

    // The recorded filter proves that the picker was opened, so the unchanged field is not due to
    // a click that did nothing.
    QCOMPARE(h.filePicker.filters.size(), 1);
    QCOMPARE(h.text("txtMRTDir"), QStringLiteral("/typed/"));
    QCOMPARE(h.log(), QStringList{});
}

void MainWindowPickersTest::sourcePicker_data() {
    // "stored" is the setting before the click, "first", "reference" and "second" are the fake
    // picker's answers, and "result" is expected in both the field and the store.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("result");

    const QString sep = QDir::separator();
    QTest::newRow("confirmed folder gets a separator") << "/data/" << true << "/data/modis"
                                                       << "/data/modis"
                                                       << "/data/modis" << Native("/data/modis/");
    // "/" already ends in a separator and must not become "//".
    QTest::newRow("confirmed root keeps its one separator") << "" << true << "/"
                                                            << "/"
                                                            << "/" << Native("/");
    // "/data/link" is not the reference "/data/other", so the second path "/data/real" is taken
    // and gets its separator.
    QTest::newRow("first differing from the reference gives the second")
        << "" << true << "/data/link"
        << "/data/other"
        << "/data/real" << Native("/data/real/");
    // The paths differ here too, but an empty second path cannot replace the first.
    QTest::newRow("empty second keeps the first") << "" << true << "/data/link"
                                                  << "/data/other"
                                                  << "" << Native("/data/link/");
    QTest::newRow("Qt path turned native") << "" << true << "C:/modis"
                                           << "C:/modis"
                                           << "C:/modis" << Native("C:/modis/");
    // A cancel still writes: the stored "/data/modis" gets its missing separator, and the picker's
    // "/ignored" is not used.
    QTest::newRow("cancel stores the starting folder") << "/data/modis" << false << "/ignored"
                                                       << ""
                                                       << "/ignored" << Native("/data/modis/");
    QTest::newRow("cancel with nothing stored stores a lone separator") << "" << false << ""
                                                                        << ""
                                                                        << "" << sep;
}

void MainWindowPickersTest::sourcePicker() {
    QFETCH(QString, stored);
    QFETCH(bool, confirm);
    QFETCH(QString, first);
    QFETCH(QString, reference);
    QFETCH(QString, second);
    QFETCH(QString, result);

    h.start({{keys::SourceDir, stored.toStdString()}});
    // The typed folder must play no part: neither the picker's starting folder nor the result
    // comes from it.
    h.type("txtSourceDir", QStringLiteral("/typed/"));
    // A new fake drops the history, count and arguments of the previous row, so the checks below
    // see this click alone.
    h.folderPicker = FakeFolderPicker{};
    h.folderPicker.confirm = confirm;
    h.folderPicker.first = first;
    h.folderPicker.reference = reference;
    h.folderPicker.second = second;
    h.store.clearLog();

    h.click("cmdBrowseSourceDir");

    QCOMPARE(h.folderPicker.prompt, QStringLiteral("Choose source files folder"));
    QCOMPARE(h.folderPicker.folderHistory.value(0), stored);
    QCOMPARE(h.folderPicker.shown, 1);
    // The reference path is asked for once, with 0, after a confirmed choice and not at all after
    // a cancel.
    QCOMPARE(h.folderPicker.referenceArguments,
             confirm ? std::vector<qint32>{0} : std::vector<qint32>{});
    QCOMPARE(h.text("txtSourceDir"), result);
    // The stored folder is read before the write in both cases. The outer parentheses keep the
    // macro from splitting the list at its comma.
    QCOMPARE(h.log(), (QStringList{"read Directories/Source Dir",
                                   "write Directories/Source Dir=" + result}));
}

QTEST_MAIN(MainWindowPickersTest)
#include "MainWindowPickersTest.moc"
