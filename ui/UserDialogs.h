#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace quarvel {

// The modal dialogs and the browser that the windows reach out to. Each comes in through a
// window's constructor, so that tests hand in stand-ins and never wait on a real dialog.

// The file-open dialog of the MRT picker.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    // Waits for the user; returns the chosen file's path, or the empty text when cancelled.
    // `filter` is a Qt name filter ("Description (pattern)").
    virtual QString chooseFile(QWidget* parent, const QString& filter) = 0;
};

// The folder dialog of the source folder picker, offering the members that the picker's
// choice rule works with.
class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    // The text the dialog shows to the user.
    virtual void setPrompt(const QString& prompt) = 0;
    // The starting folder before the dialog, the result after it.
    virtual void setFolder(const QString& folder) = 0;
    virtual QString folder() const = 0;
    // Shows the dialog and waits; true when the user confirmed a folder.
    virtual bool show(QWidget* parent) = 0;
    // Two forms of the confirmed folder's path, and the path the first is checked against:
    // when the first differs from the reference and the second is not empty, the second is
    // the one to take.
    virtual QString firstReportedPath() const = 0;
    virtual QString referencePath(qint32 which) const = 0;
    virtual QString secondReportedPath() const = 0;
};

// Modal message boxes with a single OK button.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void inform(QWidget* parent, const QString& text, const QString& details) = 0;
    virtual void reportError(QWidget* parent, const QString& text, const QString& details) = 0;
};

// Opens a web address in the user's browser, or a file or folder in the program the desktop
// opens it with.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // False when no program took it.
    virtual bool open(const QUrl& url) = 0;
};

// Finds a program on PATH, as the system would start it.
class ProgramFinder {
public:
    virtual ~ProgramFinder() = default;
    // The program's full path, or the empty text when PATH holds none.
    virtual QString find(const QString& program) const = 0;
};

// What the main window is handed besides the settings store.
struct UserDialogs {
    FilePicker& filePicker;
    FolderPicker& folderPicker;
    MessageBoxes& messages;
    LinkOpener& links;
    // Null: the system's PATH.
    const ProgramFinder* programs = nullptr;
};

} // namespace quarvel
