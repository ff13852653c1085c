/*
 * Drives the area of interest and Albers dialogs through their widgets and checks what reaches the
 * store, the main window's label and the settings of the next run. Each test starts the program
 * through the shared harness, and a dialog is opened by clicking its button on the main window,
 * which must hide while the dialog shows. From there the tests type and click by object name.
 * Where the store's log is compared, it is cleared just before the step under test, so that only
 * that step's reads and writes count. In the data-driven tests a bool column picks the dialog, so
 * one body covers both.
 */
#include "UiTestSupport.h"
#include "core/engine/mrt/ParameterFile.h"
#include "ui/AlbersWindow.h"
#include "ui/AreaOfInterestWindow.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <algorithm>

using namespace quarvel;
using namespace quarvel::testing;

namespace {

// The order is that of the stored text, north;east;south;west, and the tests match fields to texts
// by position. Typing 60, 40, 50, 30 is expected to store "60;40;50;30". The tab order is a
// different one.
const char* const AoiFields[] = {"txtNorth", "txtEast", "txtSouth", "txtWest"};
// Also in stored order: the third name is the part that is empty in "100;52;;8500000".
const char* const AlbersFields[] = {"txtCM", "txtSP1", "txtSP2", "txtFE"};

// The four fields of a dialog in stored order.
QStringList FieldTexts(const QWidget* dialog, const char* const (&names)[4]) {
    QStringList texts;
    for (const char* name : names) {
        texts << Find<QLineEdit>(dialog, name)->text();
    }
    return texts;
}

// `texts` must hold at least four entries, since the loop indexes it without looking at its size.
// The array reference admits only arrays of exactly four names.
void TypeFields(const QWidget* dialog, const char* const (&names)[4], const QStringList& texts) {
    for (int i = 0; i < 4; ++i) {
        TypeInto(dialog, names[i], texts[i]);
    }
}

} // namespace

class DialogWindowsTest : public QObject {
    Q_OBJECT

private:
    // Qt Test runs all slots and data rows on one object, so the harness outlives each of them.
    // That is why every test begins with a start instead of relying on what an earlier one left.
    Harness h;

    // Opens a dialog from the main window and checks that it took the main window's place.
    AreaOfInterestWindow* openAoi();
    AlbersWindow* openAlbers();
    template <typename Dialog> Dialog* open(const char* button);
    QWidget* openDialog(bool albers);
    // A first start with `stored` under the dialog's key, or nothing stored when it is empty.
    void startWithStored(bool albers, const QString& stored);

private slots:
    void opening_data();
    void opening();
    void dialogCreatedOnceAndKept();
    void dialogsEndWithTheMainWindow();
    void everyWindowShowsTheProgramsIcon();
    void setAoiStoresAndReturns();
    void aoiStatusSaysWhatTheRunApplies_data();
    void aoiStatusSaysWhatTheRunApplies();
    void setNullsClearsAndStaysOpen();
    void saveAlbersStoresAndReturns();
    void leavingWithoutStoring_data();
    void leavingWithoutStoring();
    void reopeningReplacesTypedTextsOnlyWhenStored_data();
    void reopeningReplacesTypedTextsOnlyWhenStored();
    void controls_data();
    void controls();
    void resizingMovesNoControl_data();
    void resizingMovesNoControl();
};

// Uses qFatal because QVERIFY expands to a plain `return;`, which does not compile in a function
// that returns a pointer. A failed opening therefore ends the whole program, and callers can use
// the result without a null check.
template <typename Dialog> Dialog* DialogWindowsTest::open(const char* button) {
    h.click(button);
    auto* dialog = DialogOf<Dialog>(*h.window);
    // The null test has to come first, as the visibility test dereferences the pointer. Both
    // halves of the swap are checked: the dialog is shown and the main window is hidden.
    if (dialog == nullptr || !dialog->isVisible() || h.window->isVisible()) {
        qFatal("%s did not swap the main window for its dialog", button);
    }
    return dialog;
}

AreaOfInterestWindow* DialogWindowsTest::openAoi() {
    return open<AreaOfInterestWindow>("cmdAOI");
}
AlbersWindow* DialogWindowsTest::openAlbers() {
    return open<AlbersWindow>("cmdAlbersParams");
}

QWidget* DialogWindowsTest::openDialog(bool albers) {
    // The cast gives both branches a common type; two pointers to unrelated dialog classes would
    // not compile in one conditional expression.
    return albers ? static_cast<QWidget*>(openAlbers()) : openAoi();
}

void DialogWindowsTest::startWithStored(bool albers, const QString& stored) {
    // Empty means that the key is absent, not that it holds an empty text, so a data row cannot
    // ask for a stored empty value through this helper.
    if (stored.isEmpty()) {
        h.start();
    } else {
        h.start({{albers ? keys::AlbersParams : keys::Subset, stored.toStdString()}});
    }
}

void DialogWindowsTest::opening_data() {
    QTest::addColumn<bool>("albers");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("AOI, nothing stored") << false << "" << QStringList{"0", "0", "0", "0"};
    QTest::newRow("AOI, stored area")
        << false << "60;40;50;30" << QStringList{"60", "40", "50", "30"};
    QTest::newRow("AOI, surplus part dropped")
        << false << "1;2;3;4;5" << QStringList{"1", "2", "3", "4"};
    // Two parts fill north and east only; south and west still show the "0" of a first start.
    QTest::newRow("AOI, missing parts keep their fields")
        << false << "7;8" << QStringList{"7", "8", "0", "0"};
    QTest::newRow("Albers, nothing stored")
        << true << "" << QStringList{"45", "52", "64", "8500000"};
    QTest::newRow("Albers, stored parameters")
        << true << "100;52;64;8500000" << QStringList{"100", "52", "64", "8500000"};
    // An empty part is a value, unlike a missing one: "45;52;;8500000" splits into four parts, and
    // the third empties its field instead of leaving the 64 shown when nothing is stored.
    QTest::newRow("Albers, empty standard parallel 2")
        << true << "45;52;;8500000" << QStringList{"45", "52", "", "8500000"};
}

void DialogWindowsTest::opening() {
    QFETCH(bool, albers);
    QFETCH(QString, stored);
    QFETCH(QStringList, fields);

    startWithStored(albers, stored);
    // Cleared after the start and before the opening, so that anything logged while starting is
    // not counted as the dialog's own access.
    h.store.clearLog();

    QWidget* dialog = openDialog(albers);

    QCOMPARE(FieldTexts(dialog, albers ? AlbersFields : AoiFields), fields);
    QCOMPARE(dialog->windowTitle(),
             albers ? QStringLiteral("Set Albers Parameters") : QStringLiteral("Set AOI"));
    // Created by the opening, the window reads the stored value; the opening reads it again.
    const QString read = albers ? "read Keys/AlbersParams" : "read Keys/Subset";
    // The whole log is compared, so a write during the opening would fail the test too.
    QCOMPARE(h.log(), (QStringList{read, read}));
}

void DialogWindowsTest::dialogCreatedOnceAndKept() {
    h.start();
    AreaOfInterestWindow* first = openAoi();
    TypeInto(first, "txtNorth", QStringLiteral("12"));
    ClickButton(first, "cmdAOIclose");
    AreaOfInterestWindow* second = openAoi();
    QCOMPARE(second, first);
    // Equal pointers alone would not reveal a further window created beside the first, so the
    // top-level windows of this type are counted as well.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](const QWidget* w) {
                               return qobject_cast<const AreaOfInterestWindow*>(w) != nullptr;
                           }),
             1);
    // Nothing is stored here, so the reopened window has no value to replace the typed 12 with.
    QCOMPARE(Find<QLineEdit>(second, "txtNorth")->text(), QStringLiteral("12"));
}

void DialogWindowsTest::dialogsEndWithTheMainWindow() {
    h.start();
    // A QPointer becomes null when its object is destroyed, so the checks at the end can tell that
    // the dialogs are gone without touching freed memory.
    const QPointer<AreaOfInterestWindow> aoi = openAoi();
    // Closing brings the main window back, which the next opening needs for its click.
    ClickButton(aoi, "cmdAOIclose");
    const QPointer<AlbersWindow> albers = openAlbers();
    ClickButton(albers, "cmdCancel");

    h.window.reset();

    QVERIFY(aoi.isNull());
    QVERIFY(albers.isNull());
}

void DialogWindowsTest::setAoiStoresAndReturns() {
    h.start();
    AreaOfInterestWindow* aoi = openAoi();
    TypeFields(aoi, AoiFields, {"60", "40", "50", "30"});
    h.store.clearLog();

    ClickButton(aoi, "cmdSetAOI");

    // One entry is expected: a single write of the four texts joined by semicolons, in the order
    // of AoiFields.
    QCOMPARE(h.log(), QStringList{"write Keys/Subset=60;40;50;30"});
    QVERIFY(!aoi->isVisible());
    QVERIFY(h.window->isVisible());
    QCOMPARE(h.find<QLabel>("lblAOI")->text(), QStringLiteral("AOI status: yes"));
}

// What happens between the start and the check of the status. ProjectionClick and Restart build on
// another step: with typed texts they first go through Set AOI, and Restart without typed texts
// goes through Set Nulls.
enum class AoiPath { None, SetAoi, SetNulls, Close, ProjectionClick, Restart };
// Lets the enum travel through a QTest data column and QFETCH.
Q_DECLARE_METATYPE(AoiPath)

void DialogWindowsTest::aoiStatusSaysWhatTheRunApplies_data() {
    QTest::addColumn<QString>("stored");
    // North, east, south, west typed into the opened window; empty: the window is not opened.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<AoiPath>("path");
    QTest::addColumn<bool>("applied");

    const QStringList area{"60", "40", "50", "30"};
    const QStringList zeros{"0", "0", "0", "0"};
    QTest::newRow("first start") << "" << QStringList{} << AoiPath::None << false;
    QTest::newRow("start with a stored area")
        << "60;40;50;30" << QStringList{} << AoiPath::None << true;
    QTest::newRow("start with stored zeros")
        << "0;0;0;0" << QStringList{} << AoiPath::None << false;
    QTest::newRow("Set AOI with an area") << "" << area << AoiPath::SetAoi << true;
    QTest::newRow("Set AOI with four zeros") << "" << zeros << AoiPath::SetAoi << false;
    // North and west form one corner, south and east the other. Either pair being zero is enough
    // for no area to apply, even though the other two values are set.
    QTest::newRow("Set AOI with north and west zero")
        << "" << QStringList{"0", "40", "50", "0"} << AoiPath::SetAoi << false;
    QTest::newRow("Set AOI with south and east zero")
        << "" << QStringList{"60", "0", "0", "30"} << AoiPath::SetAoi << false;
    // The numbers equal those of the row with north and west zero, yet this area applies: "0.0" is
    // not treated like "0".
    QTest::newRow("Set AOI with north typed 0.0")
        << "" << QStringList{"0.0", "40", "50", "0"} << AoiPath::SetAoi << true;
    QTest::newRow("Set Nulls over an area") << "" << area << AoiPath::SetNulls << false;
    // Close stores nothing, but the typed area still counts for the next run, so the status is
    // yes.
    QTest::newRow("Close after typing an area") << "" << area << AoiPath::Close << true;
    QTest::newRow("Close after opening a stored area")
        << "60;40;50;30" << QStringList{} << AoiPath::Close << true;
    QTest::newRow("projection click with an area")
        << "" << area << AoiPath::ProjectionClick << true;
    QTest::newRow("projection click without an area")
        << "" << zeros << AoiPath::ProjectionClick << false;
    QTest::newRow("restart after Set AOI") << "" << area << AoiPath::Restart << true;
    QTest::newRow("restart after Set Nulls")
        << "60;40;50;30" << QStringList{} << AoiPath::Restart << false;
}

void DialogWindowsTest::aoiStatusSaysWhatTheRunApplies() {
    QFETCH(QString, stored);
    QFETCH(QStringList, typed);
    QFETCH(AoiPath, path);
    QFETCH(bool, applied);

    startWithStored(false, stored);
    // A Close row opens the dialog even with nothing typed, because opening and leaving is itself
    // the case. Other rows without typed texts skip this branch, and Restart is handled below.
    if (!typed.isEmpty() || path == AoiPath::Close) {
        AreaOfInterestWindow* aoi = openAoi();
        if (!typed.isEmpty()) {
            TypeFields(aoi, AoiFields, typed);
        }
        const bool setsNulls = path == AoiPath::SetNulls;
        // SetAoi, ProjectionClick and Restart all store the typed texts with Set AOI; only Close
        // and SetNulls use another button.
        ClickButton(aoi, path == AoiPath::Close ? "cmdAOIclose"
                         : setsNulls            ? "cmdSetNull"
                                                : "cmdSetAOI");
        // Set Nulls leaves the dialog open, so a separate click on Close is needed to get back to
        // the main window.
        if (setsNulls) {
            ClickButton(aoi, "cmdAOIclose");
        }
    } else if (path == AoiPath::Restart) {
        AreaOfInterestWindow* aoi = openAoi();
        ClickButton(aoi, "cmdSetNull");
        ClickButton(aoi, "cmdAOIclose");
    }
    if (path == AoiPath::ProjectionClick) {
        h.click("optGeogr");
    }
    // Comes after the dialog steps, so that the restarted program finds what they stored.
    if (path == AoiPath::Restart) {
        h.restart();
    }

    // The label and the run settings are both held against the same flag, so a label that promises
    // something the run does not do fails the row.
    QCOMPARE(h.find<QLabel>("lblAOI")->text(),
             applied ? QStringLiteral("AOI status: yes") : QStringLiteral("AOI status: no"));
    // What the next run applies, by the rule the parameter files are written with.
    QCOMPARE(HasWindow(CornersOf(h.window->runSettings().areaOfInterest)), applied);
}

void DialogWindowsTest::setNullsClearsAndStaysOpen() {
    h.start();
    AreaOfInterestWindow* aoi = openAoi();
    // Stores the zeros the dialog opened with and returns to the main window. The later Set Nulls
    // thus writes the value already stored, and the log must still show that write.
    ClickButton(aoi, "cmdSetAOI");
    // The result can be ignored because reopening shows the same window, so `aoi` stays valid.
    openAoi();
    TypeFields(aoi, AoiFields, {"60", "40", "50", "30"});
    h.store.clearLog();

    ClickButton(aoi, "cmdSetNull");

    QCOMPARE(FieldTexts(aoi, AoiFields), (QStringList{"0", "0", "0", "0"}));
    QCOMPARE(h.log(), QStringList{"write Keys/Subset=0;0;0;0"});
    // The label has to change at once, while the main window is still hidden behind the open
    // dialog.
    QCOMPARE(h.find<QLabel>("lblAOI")->text(), QStringLiteral("AOI status: no"));
    QVERIFY(aoi->isVisible());
    QVERIFY(!h.window->isVisible());
}

void DialogWindowsTest::saveAlbersStoresAndReturns() {
    h.start();
    AlbersWindow* albers = openAlbers();
    TypeInto(albers, "txtCM", QStringLiteral("100"));
    // Two fields are changed and two keep their first-start texts 52 and 8500000. The emptied
    // third field keeps its separator, which gives "100;52;;8500000".
    TypeInto(albers, "txtSP2", QString());
    h.store.clearLog();

    ClickButton(albers, "cmdSaveAlbers");

    QCOMPARE(h.log(), QStringList{"write Keys/AlbersParams=100;52;;8500000"});
    QVERIFY(!albers->isVisible());
    QVERIFY(h.window->isVisible());
}

void DialogWindowsTest::everyWindowShowsTheProgramsIcon() {
    h.start();
    QWidget* aoi = openDialog(false);
    // The first dialog must give way to the main window before the second can be opened from it.
    // The closed window still exists, so its icon can be read below.
    ClickButton(aoi, "cmdAOIclose");
    QWidget* albers = openDialog(true);
    // The cast is needed because a braced list in a range-for must have elements of one type.
    for (const QWidget* window : {static_cast<QWidget*>(h.window.get()), aoi, albers}) {
        const QIcon icon = window->windowIcon();
        for (const int size : {16, 48, 256}) {
            const QImage drawn(QStringLiteral(":/icons/org.example.quarvel-%1.png").arg(size));
            QVERIFY2(!drawn.isNull(), qPrintable(QString::number(size)));
            // Asks for the exact size, since QIcon can otherwise produce a pixmap by scaling down
            // a larger one.
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                     qPrintable(window->objectName()));
            const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
            // QImage treats images of different formats as unequal, so both sides are converted to
            // one format before their pixels are compared.
            QCOMPARE(icon.pixmap(size).toImage().convertToFormat(premultiplied),
                     drawn.convertToFormat(premultiplied));
        }
    }
}

void DialogWindowsTest::leavingWithoutStoring_data() {
    QTest::addColumn<bool>("albers");
    // A button to click, "Escape in" a control that has the focus when Escape is pressed, or
    // empty: the title bar's close button.
    QTest::addColumn<QString>("button");

    QTest::newRow("AOI Close") << false << "cmdAOIclose";
    QTest::newRow("AOI title bar") << false << "";
    QTest::newRow("AOI Escape in a field") << false << "Escape in txtSouth";
    // The focus is on a button that would store when clicked; Escape must leave the dialog without
    // triggering it.
    QTest::newRow("AOI Escape on Set Nulls") << false << "Escape in cmdSetNull";
    QTest::newRow("AOI Escape on Set AOI") << false << "Escape in cmdSetAOI";
    QTest::newRow("Albers Cancel") << true << "cmdCancel";
    QTest::newRow("Albers title bar") << true << "";
    QTest::newRow("Albers Escape in a field") << true << "Escape in txtSP2";
    QTest::newRow("Albers Escape on Save and Close") << true << "Escape in cmdSaveAlbers";
}

void DialogWindowsTest::leavingWithoutStoring() {
    QFETCH(bool, albers);
    QFETCH(QString, button);

    h.start();
    QWidget* dialog = openDialog(albers);
    // A reference keeps the length of four in the type, which the field helpers require; a plain
    // pointer would not match their parameters.
    const char* const(&names)[4] = albers ? AlbersFields : AoiFields;
    TypeFields(dialog, names, {"1", "2", "3", "4"});
    h.store.clearLog();

    const QString escapeIn = QStringLiteral("Escape in ");
    if (button.isEmpty()) {
        // Closing the widget sends the same kind of close event as the title bar does, and the
        // result is true only if the window accepted it.
        QVERIFY(dialog->close());
    } else if (button.startsWith(escapeIn)) {
        // The text after the prefix is the object name: "Escape in txtSouth" gives "txtSouth". The
        // temporary byte array lives until the end of the full expression, so the pointer into it
        // is valid for the call.
        QWidget* control =
            Find<QWidget>(dialog, button.mid(escapeIn.size()).toLatin1().constData());
        control->setFocus();
        // The key goes to the focused control, as from a keyboard. A key the control ignores
        // passes on to its parents and so can reach the dialog.
        QTest::keyClick(control, Qt::Key_Escape);
    } else {
        ClickButton(dialog, button.toLatin1().constData());
    }

    QVERIFY(!dialog->isVisible());
    QVERIFY(h.window->isVisible());
    // Leaving neither reads nor writes the store, however the dialog is left.
    QCOMPARE(h.log(), QStringList{});
    QCOMPARE(FieldTexts(dialog, names), (QStringList{"1", "2", "3", "4"}));
    // The typed area applies to the next run, and the label says so.
    QCOMPARE(h.find<QLabel>("lblAOI")->text(),
             albers ? QStringLiteral("AOI status: no") : QStringLiteral("AOI status: yes"));
}

void DialogWindowsTest::reopeningReplacesTypedTextsOnlyWhenStored_data() {
    QTest::addColumn<bool>("albers");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("AOI, stored") << false << "60;40;50;30" << QStringList{"60", "40", "50", "30"};
    // With nothing stored there is no value to load, so the typed texts come back. In the row
    // above, the stored area replaces the same typed texts.
    QTest::newRow("AOI, nothing stored") << false << "" << QStringList{"1", "2", "3", "4"};
    QTest::newRow("Albers, stored")
        << true << "100;52;64;8500000" << QStringList{"100", "52", "64", "8500000"};
    QTest::newRow("Albers, nothing stored") << true << "" << QStringList{"1", "2", "3", "4"};
}

void DialogWindowsTest::reopeningReplacesTypedTextsOnlyWhenStored() {
    QFETCH(bool, albers);
    QFETCH(QString, stored);
    QFETCH(QStringList, fields);

    startWithStored(albers, stored);
    const char* opener = albers ? "cmdAlbersParams" : "cmdAOI";
    const char* leaving = albers ? "cmdCancel" : "cmdAOIclose";
    const char* const(&names)[4] = albers ? AlbersFields : AoiFields;
    QWidget* dialog = openDialog(albers);
    TypeFields(dialog, names, {"1", "2", "3", "4"});
    ClickButton(dialog, leaving);

    // Clicks the opener directly and goes on using `dialog`, as the window of the first opening is
    // kept and shown again.
    h.click(opener);

    QCOMPARE(FieldTexts(dialog, names), fields);
}

void DialogWindowsTest::controls_data() {
    QTest::addColumn<bool>("albers");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    // Both dialogs use the names Label1 to Label4 with different captions, so a name identifies a
    // control only together with the dialog, in the row titles as well.
    const struct {
        bool albers;
        const char* name;
        const char* caption;
    } rows[] = {
        {false, "Label1", "North:"},
        {false, "Label2", "West:"},
        {false, "Label4", "East"},
        {false, "Label3", "South:"},
        {false, "cmdSetNull", "Set Nulls"},
        {false, "cmdSetAOI", "Set AOI"},
        {false, "cmdAOIclose", "Close"},
        {true, "Label1", "Central meridian"},
        {true, "Label2", "Standard parallel 1"},
        {true, "Label3", "Standard parallel 2"},
        {true, "Label4", "False Easting"},
        {true, "cmdSaveAlbers", "Save and Close"},
        {true, "cmdCancel", "Cancel"},
    };
    for (const auto& row : rows) {
        QTest::addRow("%s %s", row.albers ? "Albers" : "AOI", row.name)
            << row.albers << row.name << row.caption;
    }
}

void DialogWindowsTest::controls() {
    QFETCH(bool, albers);
    QFETCH(QString, name);
    QFETCH(QString, caption);

    h.start();
    QWidget* dialog = openDialog(albers);
    // Looks the control up directly, so that a missing one fails its own row with the name in the
    // message.
    QWidget* control = dialog->findChild<QWidget*>(name);
    QVERIFY2(control != nullptr, qPrintable(name));
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), caption);
    } else {
        QCOMPARE(qobject_cast<QPushButton*>(control)->text(), caption);
    }
}

void DialogWindowsTest::resizingMovesNoControl_data() {
    QTest::addColumn<bool>("albers");
    QTest::addColumn<QStringList>("tabOrder");
    // West comes before south here, unlike in AoiFields, which follows the stored order.
    QTest::newRow("AOI") << false
                         << QStringList{"txtNorth",  "txtEast",    "txtWest",    "txtSouth",
                                        "cmdSetAOI", "cmdSetNull", "cmdAOIclose"};
    QTest::newRow("Albers") << true << QStringList{"txtCM", "txtSP1",        "txtSP2",
                                                   "txtFE", "cmdSaveAlbers", "cmdCancel"};
}

void DialogWindowsTest::resizingMovesNoControl() {
    QFETCH(bool, albers);
    QFETCH(QStringList, tabOrder);

    h.start();
    QWidget* dialog = openDialog(albers);
    QVERIFY(dialog->windowFlags().testFlag(Qt::Window));
    // Equal limits would mean a fixed size; the resize below could then change nothing and the
    // comparison would prove nothing.
    QVERIFY(dialog->minimumSize() != dialog->maximumSize());

    QCOMPARE(TabChain(Find<QWidget>(dialog, tabOrder.first().toLatin1().constData()), tabOrder),
             tabOrder);

    // Collects the rectangles of all descendants in the dialog's own coordinates, so that a
    // control nested in another widget is also seen to move.
    const auto places = [&] {
        QList<QRect> rects;
        for (const QWidget* control : dialog->findChildren<QWidget*>()) {
            rects << QRect(control->mapTo(dialog, QPoint(0, 0)), control->size());
        }
        return rects;
    };
    const QList<QRect> before = places();
    dialog->resize(dialog->width() + 300, dialog->height() + 200);
    // Lets pending events run, as a layout would move its controls only when they are handled.
    QTest::qWait(0);
    QCOMPARE(places(), before);
}

// The moc output is included below because a class with Q_OBJECT is declared in this source file.
QTEST_MAIN(DialogWindowsTest)
#include "DialogWindowsTest.moc"
