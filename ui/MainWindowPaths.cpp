// The main window's engine and program rows and its folder pickers: which engine's fields are
// in use, the first engine offered, and the pickers that store what they chose.
#include "ui/MainWindow.h"

#include "core/ChoiceNames.h"
#include "core/engine/Engines.h"
#include "core/engine/gdal/GdalEngine.h"
#include "settings/StoredChoices.h"
#include "ui/Controls.h"
#include "ui/OutputRows.h"
#include "ui/QualityRow.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

namespace quarvel {

namespace {

// One name serves both the program search in chooseFirstEngine and the filter in browseMrt, so the
// two look for the same file.
const QString ResampleProgram = ProgramFileName("resample");

} // namespace

// The lookup result is used unchecked, so an entry must be selected and its data must be a key
// from EngineChoices, the table buildControls fills the list from.
void MainWindow::changeEngine() {
    StoreEngine(
        store_,
        *FindChoice(EngineChoices(), cmbEngine->currentData().toString().toStdString())->value);
    showEngineFields();
}

// A key that names no engine counts as not GDAL and leaves the MRT fields usable. Disabled fields
// keep their text, so switching back loses nothing.
void MainWindow::showEngineFields() {
    const Engine* engine = FindEngine(cmbEngine->currentData().toString().toStdString());
    const bool gdal = engine != nullptr && IsGdalEngine(*engine);
    // The three pointers have different types, so the list's element type must be spelled out.
    for (QWidget* mrt : std::initializer_list<QWidget*>{Label3, txtMRTDir, cmdBrowseMRT}) {
        mrt->setEnabled(!gdal);
    }
    lblGdalDir->setEnabled(gdal);
    txtGdalDir->setEnabled(gdal);
    qualityRow->setEnabled(gdal);
    outputRows->showEngine(gdal);
}

// A program search supplied with the dialogs replaces the PATH search. An empty result means not
// found.
QString MainWindow::findProgram(const QString& program) const {
    return dialogs_.programs != nullptr ? dialogs_.programs->find(program)
                                        : QStandardPaths::findExecutable(program);
}

void MainWindow::chooseFirstEngine() {
    // Any one of these settles the matter. The program search comes last and runs only when
    // neither a stored engine nor an MRT folder is there.
    if (!store_.read(keys::Engine).empty() || !txtMRTDir->text().isEmpty() ||
        !findProgram(ResampleProgram).isEmpty()) {
        return;
    }
    if (!findProgram(QStringLiteral("gdalwarp")).isEmpty()) {
        // Shown, not stored: a later start that finds MRT offers it again.
        cmbEngine->setCurrentIndex(cmbEngine->findData(QStringLiteral("gdal")));
    }
}

void MainWindow::browseMrt() {
    const QString filter = QStringLiteral("MODIS Reprojection tool's resample (resample.exe)  (") +
                           ResampleProgram + QLatin1Char(')');
    const QString fileName = dialogs_.filePicker.chooseFile(this, filter);
    // Cancelling leaves both the store and the field as they were.
    if (fileName.isEmpty()) {
        return;
    }
    const std::string folder =
        StoreMrtProgram(store_, QDir::toNativeSeparators(fileName).toStdString());
    txtMRTDir->setText(QString::fromStdString(folder));
}

void MainWindow::browseSourceDir() {
    FolderPicker& picker = dialogs_.folderPicker;
    picker.setPrompt(QStringLiteral("Choose source files folder"));
    picker.setFolder(QString::fromStdString(store_.read(keys::SourceDir)));
    if (picker.show(this)) {
        const QString first = picker.firstReportedPath();
        const QString reference = picker.referencePath(0);
        const QString second = picker.secondReportedPath();
        // The second path wins only if the first differs from the reference and the second is not
        // empty. With first "A", reference "B" and second "C" the folder is "C"; with reference
        // "A", or an empty second, it is "A".
        picker.setFolder(first != reference && !second.isEmpty() ? second : first);
    }
    const std::string folder = QDir::toNativeSeparators(picker.folder()).toStdString();
    const char separator = QDir::separator().toLatin1();
    txtSourceDir->setText(QString::fromStdString(StoreSourceDir(store_, folder, separator)));
    // Comes after setText because readLayers takes the folder from the field.
    readLayers();
}

} // namespace quarvel
