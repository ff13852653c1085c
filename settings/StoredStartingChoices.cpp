#include "StoredStartingChoices.h"

#include "MemorySettingsStore.h"
#include "QtSettingsStore.h"
#include "StoredChoices.h"

#include <QFileInfo>
#include <QString>

namespace quarvel {

namespace {

void LoadDialogFields(const SettingsStore& store, const SettingKey& key, std::string& first,
                      std::string& second, std::string& third, std::string& fourth) {
    FourFields fields{first, second, third, fourth};
    LoadFourFields(store, key, fields);
    first = fields[0];
    second = fields[1];
    third = fields[2];
    fourth = fields[3];
}

} // namespace

StartingChoices StartingChoicesFrom(const SettingsStore& store) {
    // The product change inside the load sequence writes "MODType" and "Bands"; a copy keeps
    // those writes away from the user's store.
    MemorySettingsStore copy = MemorySettingsStore::CopyOf(store);
    MainChoices main = InitialMainChoices();
    RestoreMainChoices(copy, main);

    StartingChoices start;
    BatchInputs& in = start.inputs;
    in.txtSourceDir = main.txtSourceDir;
    in.txtMRTDir = main.txtMRTDir;
    in.txtBands = main.txtBands;
    in.cmbRes = DefaultPixelSize(in.projection);
    in.scriptType = ReadScriptType(copy);
    start.productBandCount = main.productBandCount;
    LoadDialogFields(copy, keys::Subset, in.txtNorth, in.txtEast, in.txtSouth, in.txtWest);
    LoadDialogFields(copy, keys::AlbersParams, in.txtCM, in.txtSP1, in.txtSP2, in.txtFE);
    return start;
}

StartingChoices LoadStoredStartingChoices(const std::optional<std::string>& settingsFile) {
    if (settingsFile) {
        const QFileInfo file(QString::fromStdString(*settingsFile));
        if (!file.exists()) {
            throw UsageError("settings file \"" + *settingsFile + "\" does not exist");
        }
        if (!file.isFile()) {
            throw UsageError("settings file \"" + *settingsFile + "\" is not a file");
        }
    }
    const QtSettingsStore store = settingsFile ? QtSettingsStore(*settingsFile) : QtSettingsStore();
    if (!store.healthy()) {
        throw UsageError("stored settings in \"" + store.location() + "\" cannot be read");
    }
    return StartingChoicesFrom(store);
}

} // namespace quarvel
