/*
 * Implements the program's dialog interfaces with Qt's standard file, folder and message boxes and
 * the desktop's link handler. The file, folder and message dialogs block until the user closes
 * them. The folder picker remembers the last folder picked, from which its reported paths are
 * derived.
 */
#include "ui/QtUserDialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace quarvel {

namespace {

const QString MessageTitle = QStringLiteral("Quarvel");

void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                 const QString& details) {
    // Informative text rather than detailed text: the latter adds a second button.
    QMessageBox box(icon, MessageTitle, text, QMessageBox::Ok, parent);
    box.setInformativeText(details);
    box.exec();
}

} // namespace

// Returns a null string when the user cancels.
QString QtFilePicker::chooseFile(QWidget* parent, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

bool QtFolderPicker::show(QWidget* parent) {
    const QString chosen = QFileDialog::getExistingDirectory(parent, prompt_, folder_);
    // An empty result means the dialog was cancelled; `chosen_` then keeps the folder of the
    // previous pick.
    if (chosen.isEmpty()) {
        return false;
    }
    chosen_ = chosen;
    return true;
}

// Cleans the text alone, without looking at the disk: "/data/x/../y" becomes "/data/y".
QString QtFolderPicker::referencePath(qint32 which) const {
    // Only one reference exists; any other number has none to compare with.
    return which == 0 ? QDir::cleanPath(chosen_) : QString();
}

// Asks the file system, unlike the cleaned form, and is empty if the folder does not exist.
QString QtFolderPicker::secondReportedPath() const {
    return QFileInfo(chosen_).canonicalFilePath();
}

void QtMessageBoxes::inform(QWidget* parent, const QString& text, const QString& details) {
    ShowMessage(parent, QMessageBox::Information, text, details);
}

void QtMessageBoxes::reportError(QWidget* parent, const QString& text, const QString& details) {
    ShowMessage(parent, QMessageBox::Critical, text, details);
}

bool DesktopLinkOpener::open(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace quarvel
