#pragma once

#include "core/OutputChoices.h"
#include "settings/SettingsStore.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quarvel {

class FolderPicker;

// The main window's rows of the outputs: the output folder with its picker, the format and
// the compression (which only the GDAL engine writes), and "Stack of dates". Each stores its
// choice as it changes, under the keys of settings/StoredOutputChoices.h.
class OutputRows : public QWidget {
    Q_OBJECT
public:
    OutputRows(SettingsStore& store, FolderPicker& picker, QWidget* parent);

    // Shows the stored choices, storing nothing.
    void restore();
    // The choices as the controls stand; the format and compression only where the engine
    // writes them (`formats`), else the defaults, which every engine takes.
    OutputChoices choices(bool formats) const;
    // Greys the format and compression for an engine that writes plain GeoTIFFs only.
    void showEngine(bool formats);
    // Stores the controls as they stand.
    void storeChoices() const;

private:
    void browseOutputDir();

    SettingsStore& store_;
    FolderPicker& picker_;
    QLabel* lblOutputDir = nullptr;
    QLineEdit* txtOutputDir = nullptr;
    QPushButton* cmdBrowseOutputDir = nullptr;
    QLabel* lblFormat = nullptr;
    QComboBox* cmbFormat = nullptr;
    QLabel* lblCompress = nullptr;
    QComboBox* cmbCompress = nullptr;
    QCheckBox* chkStack = nullptr;
};

} // namespace quarvel
