#pragma once

#include "ui/UserDialogs.h"

namespace quarvel {

// The real dialogs on Qt's standard ones.

class QtFilePicker : public FilePicker {
public:
    QString chooseFile(QWidget* parent, const QString& filter) override;
};

// A folder dialog: the first reported path is the folder as the dialog names it, the
// reference its cleaned form, and the second its canonical form (links resolved), so a path
// that the dialog gives in an unusual form is replaced by the folder it really is.
class QtFolderPicker : public FolderPicker {
public:
    void setPrompt(const QString& prompt) override { prompt_ = prompt; }
    void setFolder(const QString& folder) override { folder_ = folder; }
    QString folder() const override { return folder_; }
    bool show(QWidget* parent) override;
    QString firstReportedPath() const override { return chosen_; }
    QString referencePath(qint32 which) const override;
    QString secondReportedPath() const override;

private:
    QString prompt_;
    QString folder_;
    QString chosen_;
};

class QtMessageBoxes : public MessageBoxes {
public:
    void inform(QWidget* parent, const QString& text, const QString& details) override;
    void reportError(QWidget* parent, const QString& text, const QString& details) override;
};

class DesktopLinkOpener : public LinkOpener {
public:
    bool open(const QUrl& url) override;
};

} // namespace quarvel
