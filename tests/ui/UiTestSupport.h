#pragma once

#include "settings/MemorySettingsStore.h"
#include "ui/AlbersWindow.h"
#include "ui/AreaOfInterestWindow.h"
#include "ui/MainWindow.h"
#include "ui/UserDialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace quarvel::testing {

// Stand-ins for the modal dialogs: they answer at once with what the test set up and keep
// what the window asked of them.

class FakeFilePicker : public FilePicker {
public:
    QString chooseFile(QWidget*, const QString& filter) override {
        filters.push_back(filter);
        return answer;
    }
    QString answer;
    QStringList filters;
};

class FakeFolderPicker : public FolderPicker {
public:
    void setPrompt(const QString& text) override { prompt = text; }
    void setFolder(const QString& text) override {
        folderHistory.push_back(text);
        currentFolder = text;
    }
    QString folder() const override { return currentFolder; }
    bool show(QWidget*) override {
        ++shown;
        return confirm;
    }
    QString firstReportedPath() const override { return first; }
    QString referencePath(qint32 which) const override {
        referenceArguments.push_back(which);
        return reference;
    }
    QString secondReportedPath() const override { return second; }

    // The answer
    bool confirm = false;
    QString first;
    QString reference;
    QString second;
    // What the window did
    QString prompt;
    QStringList folderHistory;
    QString currentFolder;
    int shown = 0;
    mutable std::vector<qint32> referenceArguments;
};

struct ShownMessage {
    bool error;
    QString text;
    QString details;
};

class FakeMessageBoxes : public MessageBoxes {
public:
    void inform(QWidget*, const QString& text, const QString& details) override {
        shown.push_back({false, text, details});
    }
    void reportError(QWidget*, const QString& text, const QString& details) override {
        shown.push_back({true, text, details});
    }
    std::vector<ShownMessage> shown;
};

// Finds only the programs it is told of, so the tests do not depend on the machine's PATH.
class FakeProgramFinder : public ProgramFinder {
public:
    QString find(const QString& program) const override {
        return onPath.contains(program) ? QStringLiteral("/usr/bin/") + program : QString();
    }
    QStringList onPath;
};

class FakeLinkOpener : public LinkOpener {
public:
    bool open(const QUrl& url) override {
        opened.push_back(url);
        return opens;
    }
    std::vector<QUrl> opened;
    // Whether a program takes what is opened.
    bool opens = true;
};

// A control of `window` by its object name; a missing one ends the test run with its name.
template <typename Control> Control* Find(const QWidget* window, const char* name) {
    auto* control = window->findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr) {
        qFatal("no control named %s", name);
    }
    return control;
}

// The store, the stand-ins and the main window of one test. Each test starts from an empty
// store and a new window.
class Harness {
public:
    // Empties the stand-ins, seeds the store (unlogged), then creates the main window, which runs
    // its load sequence.
    MainWindow& start(std::initializer_list<std::pair<SettingKey, std::string>> stored = {}) {
        window.reset();
        store = MemorySettingsStore(stored);
        filePicker = FakeFilePicker{};
        folderPicker = FakeFolderPicker{};
        messages = FakeMessageBoxes{};
        links = FakeLinkOpener{};
        programs = FakeProgramFinder{};
        return restart();
    }
    // A new run of the program over the same store.
    MainWindow& restart() {
        window.reset();
        window = std::make_unique<MainWindow>(store, dialogs());
        window->show();
        return *window;
    }
    UserDialogs dialogs() { return {filePicker, folderPicker, messages, links, &programs}; }

    template <typename Control> Control* find(const char* name) const {
        return Find<Control>(window.get(), name);
    }
    QString text(const char* lineEdit) const;
    void click(const char* button) const;
    void type(const char* lineEdit, const QString& text) const;
    // Picks `entry` of a drop-down list the way a user does: open the list, click the entry.
    void choose(const char* list, const QString& entry) const;
    void chooseProduct(const QString& entry) const { choose("cmbImgType", entry); }
    std::string stored(const SettingKey& key) const { return store.read(key); }
    // The store's log, as "read Section/Key" and "write Section/Key=value" lines.
    QStringList log() const;

    MemorySettingsStore store;
    FakeFilePicker filePicker;
    FakeFolderPicker folderPicker;
    FakeMessageBoxes messages;
    FakeLinkOpener links;
    FakeProgramFinder programs;
    std::unique_ptr<MainWindow> window;
};

// The dialog of the main window, null before its first use.
template <typename Dialog> Dialog* DialogOf(const MainWindow& window);
template <> inline AreaOfInterestWindow* DialogOf<AreaOfInterestWindow>(const MainWindow& window) {
    return window.aoiWindowIfCreated();
}
template <> inline AlbersWindow* DialogOf<AlbersWindow>(const MainWindow& window) {
    return window.albersWindowIfCreated();
}

// The entries of a combo box, in order.
QStringList Entries(const QComboBox* list);

// The controls named in `names` in the order the tab key reaches them, from `first` round
// to `first` again.
QStringList TabChain(QWidget* first, const QStringList& names);

// Clicks a button of any window by its object name.
void ClickButton(const QWidget* window, const char* name);
// Replaces the text of a text box of any window as typed.
void TypeInto(const QWidget* window, const char* name, const QString& text);

} // namespace quarvel::testing
