#include "Form1.h"
#include "QtSettingsStore.h"
#include "QtUserDialogs.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarvel"));
    // Closing the main window ends the program; the dialogs are hidden whenever it can be
    // closed, and they end with it.
    QApplication::setQuitOnLastWindowClosed(true);

    quarvel::QtSettingsStore store;
    quarvel::QtFilePicker filePicker;
    quarvel::QtFolderPicker folderPicker;
    quarvel::QtMessageBoxes messages;
    quarvel::DesktopLinkOpener links;
    quarvel::Form1 window(store, {filePicker, folderPicker, messages, links});
    window.show();
    return QApplication::exec();
}
