/*
 * Starts the window program, unless the arguments ask for a text that can be printed at once. The
 * application object comes first, then its name, version and icon, then the services handed to the
 * window, and last the window itself. The event loop's result is the exit code. Without the
 * granule reader, gdal is given only the two program paths and the window gets no raster reader.
 */
#include "app/Arguments.h"
#include "app/WindowOptions.h"
#include "settings/QtSettingsStore.h"
#include "ui/AppIcon.h"
#include "ui/MainWindow.h"
#include "ui/QtUserDialogs.h"

#ifdef QUARVEL_WITH_GRANULE_READER
#include "granule/GdalCrs.h"
#include "granule/GdalGranuleReader.h"
#include "granule/GdalInstallation.h"
#include "granule/GdalRasterReader.h"
#include "stack/StackVrt.h"
#endif

#include <QApplication>

#include <iostream>

int main(int argc, char** argv) {
    // Before QApplication, which needs a display: --help and --version answer without one.
    if (const std::optional<std::string> answer = quarvel::AnswerWithoutWindow(argc, argv)) {
        std::cout << *answer;
        return 0;
    }
    // QApplication holds argc by reference and Qt needs it before any widget, so it is built ahead
    // of the window and lives until main returns.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    // QStringLiteral compiles only if the macro expands to a string literal, quotes included.
    QApplication::setApplicationVersion(QStringLiteral(QUARVEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.example.quarvel"));
    QApplication::setWindowIcon(quarvel::AppIcon());
    // Closing the main window ends the program; the dialogs are hidden whenever it can be
    // closed, and they end with it.
    QApplication::setQuitOnLastWindowClosed(true);

    quarvel::QtSettingsStore store;
    quarvel::QtFilePicker filePicker;
    quarvel::QtFolderPicker folderPicker;
    quarvel::QtMessageBoxes messages;
    quarvel::DesktopLinkOpener links;
    quarvel::GdalAccess gdal;
    gdal.qualityProgram = quarvel::ProgramBesideThisOneIfThere("quarvel-quality");
    gdal.warpProgram = quarvel::ProgramBesideThisOne("quarvel-warp");
#ifdef QUARVEL_WITH_GRANULE_READER
    const quarvel::GdalGranuleReader granuleReader;
    gdal.reader = &granuleReader;
    gdal.checks = quarvel::GdalInstallationWarnings;
    gdal.crsProblem = quarvel::CrsProblem;
    gdal.writeStack = quarvel::WriteStackVrt;
#endif
    quarvel::MainWindow window(store, {filePicker, folderPicker, messages, links}, gdal);
#ifdef QUARVEL_WITH_GRANULE_READER
    const quarvel::GdalRasterReader rasterReader;
    window.setRasterReader(&rasterReader);
#endif
    window.show();
    return QApplication::exec();
}
