/*
 * Opens the real Qt message boxes and pickers and answers them from a timer. The calls under test
 * block in a modal loop until their dialog closes, so a test first sets up WhenShown() with what
 * to do and then makes the call. The callback copies what the dialog shows into the test's local
 * variables and closes it; the comparisons follow when the call has returned.
 */
#include "ui/QtUserDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace quarvel;

namespace {

// Runs `act` on the first visible dialog of kind `Dialog` once its modal loop is running, so
// the test can look at it and close it the way a user would.
template <typename Dialog> void WhenShown(std::function<void(Dialog*)> act) {
    // A timer of zero fires as soon as an event loop runs, which is the dialog's own modal loop.
    // The function is captured by value because WhenShown() has returned by then.
    QTimer::singleShot(0, qApp, [act] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Both the kind and the visibility count, as a hidden window of the same kind may
            // still be among the top-level widgets.
            if (auto* dialog = qobject_cast<Dialog*>(window); dialog && dialog->isVisible()) {
                act(dialog);
                return;
            }
        }
        // Ends the program instead of failing the test: a dialog of another kind would stay open
        // with nothing to close it, and the run would hang.
        qFatal("no %s was shown", Dialog::staticMetaObject.className());
    });
}

} // namespace

class QtUserDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void messageBoxes_data();
    void messageBoxes();
    void filePickerOffersTheFilterAndGivesTheChosenFile();
    void filePickerCancelledGivesEmptyText();
    void folderPicker_data();
    void folderPicker();
    void folderPickerCancelled();
};

void QtUserDialogsTest::messageBoxes_data() {
    QTest::addColumn<bool>("error");
    QTest::newRow("done") << false;
    QTest::newRow("error") << true;
}

void QtUserDialogsTest::messageBoxes() {
    QFETCH(bool, error);

    // After the call just the number of buttons is used, since the pointers may outlive the box
    // they came from.
    QList<QAbstractButton*> buttons;
    QString text;
    QString details;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        buttons = box->buttons();
        text = box->text();
        details = box->informativeText();
        icon = box->icon();
        // Clicking OK closes the box and lets the blocked call return.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });

    QtMessageBoxes boxes;
    if (error) {
        boxes.reportError(nullptr, QStringLiteral("Create Batch failed"), QStringLiteral("why"));
    } else {
        boxes.inform(nullptr, QStringLiteral("Done!"), QStringLiteral("1 folder"));
    }

    // A single button means that the user can acknowledge the message but has nothing to decide.
    QCOMPARE(buttons.size(), 1);
    QCOMPARE(text, error ? QStringLiteral("Create Batch failed") : QStringLiteral("Done!"));
    QCOMPARE(details, error ? QStringLiteral("why") : QStringLiteral("1 folder"));
    QCOMPARE(icon, error ? QMessageBox::Critical : QMessageBox::Information);
}

void QtUserDialogsTest::filePickerOffersTheFilterAndGivesTheChosenFile() {
    QTemporaryDir temp;
    // The unnamed QFile closes at the end of the statement and leaves an empty file to choose.
    QFile(temp.filePath(QStringLiteral("resample"))).open(QIODevice::WriteOnly);
    const QString filter =
        QStringLiteral("MODIS Reprojection tool's resample (resample.exe)  (resample)");
    QStringList offered;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        offered = dialog->nameFilters();
        // Set from the callback, as chooseFile() takes no starting folder.
        dialog->setDirectory(temp.path());
        dialog->selectFile(temp.filePath(QStringLiteral("resample")));
        // accept() is public in QDialog but not in QFileDialog. It is virtual, so QFileDialog's
        // own version still runs through the cast.
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
    });

    const QString chosen = QtFilePicker().chooseFile(nullptr, filter);

    // The dialog shows the filter with its blanks simplified.
    QCOMPARE(offered, QStringList{"MODIS Reprojection tool's resample (resample.exe) (resample)"});
    QCOMPARE(chosen, temp.filePath(QStringLiteral("resample")));
}

void QtUserDialogsTest::filePickerCancelledGivesEmptyText() {
    WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // QString treats null and empty text as equal, so the picker may return either on a cancel.
    QCOMPARE(QtFilePicker().chooseFile(nullptr, QStringLiteral("x (x)")), QString());
}

void QtUserDialogsTest::folderPicker_data() {
    // The paths here are names below the temporary folder; the test puts that folder in front of
    // them.
    QTest::addColumn<QString>("chosen"); // below the temporary folder
    QTest::addColumn<QString>("first");
    QTest::addColumn<bool>("firstIsReference");
    QTest::addColumn<QString>("second");

    QTest::newRow("plain folder") << "modis"
                                  << "modis" << true << "modis";
    // For a link the first path keeps the link's name, while the second names the folder it points
    // to.
    QTest::newRow("link to a folder") << "link"
                                      << "link" << true << "modis";
}

void QtUserDialogsTest::folderPicker() {
    QFETCH(QString, chosen);
    QFETCH(QString, first);
    QFETCH(bool, firstIsReference);
    QFETCH(QString, second);

    QTemporaryDir temp;
    // Canonical, so that the temporary folder's own path holds no link.
    const QString top = QFileInfo(temp.path()).canonicalFilePath();
    QDir(top).mkdir(QStringLiteral("modis"));
    // The second argument is the new link, the first its target. Both rows get the link, though
    // one of them chooses the plain folder.
    QFile::link(top + "/modis", top + "/link");
    QtFolderPicker picker;
    picker.setPrompt(QStringLiteral("Choose source files folder"));
    picker.setFolder(top);
    QString title;
    QString startedIn;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        // Title and directory are read before a file is selected, so they show how the dialog was
        // opened.
        title = dialog->windowTitle();
        startedIn = dialog->directory().absolutePath();
        dialog->selectFile(top + "/" + chosen);
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
    });

    QVERIFY(picker.show(nullptr));

    QCOMPARE(title, QStringLiteral("Choose source files folder"));
    QCOMPARE(startedIn, top);
    QCOMPARE(picker.firstReportedPath(), top + "/" + first);
    // The argument 0 is the one the main window passes as well.
    QCOMPARE(picker.referencePath(0) == picker.firstReportedPath(), firstIsReference);
    // This path has its links resolved, so "top" must be free of them too. On macOS, for example,
    // /var is itself a link to /private/var.
    QCOMPARE(picker.secondReportedPath(), top + "/" + second);
    // Choosing "modis" does not move the starting folder, which stays as setFolder() left it.
    QCOMPARE(picker.folder(), top);
}

void QtUserDialogsTest::folderPickerCancelled() {
    QtFolderPicker picker;
    picker.setFolder(QStringLiteral("/start"));
    WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // A cancel is reported by the return value, and the folder that was set stays readable.
    QVERIFY(!picker.show(nullptr));
    QCOMPARE(picker.folder(), QStringLiteral("/start"));
}

QTEST_MAIN(QtUserDialogsTest)
#include "QtUserDialogsTest.moc"
