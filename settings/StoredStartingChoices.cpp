/*
 * Builds the settings a run starts with from what is stored. LoadStoredStartingChoices picks and
 * checks the store, throwing StoredSettingsError when it cannot be used, and StartingChoicesFrom
 * then gathers each group of settings through its own reader. Unknown stored keys do not stop the
 * start; they add warnings and fall back.
 */
#include "settings/StoredStartingChoices.h"

#include "core/Defaults.h"
#include "settings/MemorySettingsStore.h"
#include "settings/QtSettingsStore.h"
#include "settings/StoredChoices.h"
#include "settings/StoredGranuleChoice.h"
#include "settings/StoredOutputChoices.h"
#include "settings/StoredProjection.h"
#include "settings/StoredQuality.h"

#include <QFileInfo>
#include <QString>

namespace quarvel {

namespace {

// The fields go in with their present texts, so whatever the stored value does not reach comes
// back unchanged: "50;10" under Subset replaces north and east and keeps south and west.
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

RunSettings StartingChoicesFrom(const SettingsStore& store, std::vector<std::string>* warnings) {
    // The product change inside the load sequence writes "MODType" and "Bands"; a copy keeps
    // those writes away from the user's store.
    MemorySettingsStore copy = MemorySettingsStore::CopyOf(store);
    MainChoices main = InitialMainChoices();
    RestoreMainChoices(copy, main);

    // Starts from the program's initial settings, so members not assigned below keep their initial
    // values.
    RunSettings start = InitialRunSettings();
    start.sourceFolder = main.sourceFolder;
    start.mrtFolder = main.mrtFolder;
    start.bandPattern = main.bandPattern;
    start.scriptType = ReadScriptType(copy, warnings);
    start.cluster = ReadClusterOptions(copy);
    start.engine = &ReadEngine(copy, warnings);
    start.gdalFolder = copy.read(keys::GdalDir);
    start.quality = ReadQualityChoices(copy);
    start.outputs = ReadOutputChoices(copy, warnings);
    start.granules = ReadGranuleChoice(copy);
    start.productBandCount = main.productBandCount;
    AreaOfInterest& area = start.areaOfInterest;
    // The argument order is the order of the parts in the stored text; swapping two would exchange
    // their values unnoticed.
    LoadDialogFields(copy, keys::Subset, area.north, area.east, area.south, area.west);
    AlbersParameters& albers = start.albers;
    LoadDialogFields(copy, keys::AlbersParams, albers.centralMeridian, albers.standardParallel1,
                     albers.standardParallel2, albers.falseEasting);
    ApplyStoredProjection(copy, start, warnings);
    return start;
}

RunSettings LoadStoredStartingChoices(const std::optional<std::string>& settingsFile,
                                      std::vector<std::string>& warnings) {
    // Checked before the store is opened, because QSettings treats a missing INI file as an empty
    // one and reports no error.
    if (settingsFile) {
        const QFileInfo file(QString::fromStdString(*settingsFile));
        if (!file.exists()) {
            throw StoredSettingsError("settings file \"" + *settingsFile + "\" does not exist");
        }
        if (!file.isFile()) {
            throw StoredSettingsError("settings file \"" + *settingsFile + "\" is not a file");
        }
    }
    // QtSettingsStore cannot be copied; both branches create a temporary of the same type, which
    // is built directly in `store`.
    const QtSettingsStore store = settingsFile ? QtSettingsStore(*settingsFile) : QtSettingsStore();
    if (!store.healthy()) {
        throw StoredSettingsError("stored settings in \"" + store.location() + "\" cannot be read");
    }
    return StartingChoicesFrom(store, &warnings);
}

} // namespace quarvel
