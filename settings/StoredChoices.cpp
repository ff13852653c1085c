/*
 * Moves the main window's choices between the texts of a SettingsStore and the program's own
 * types. At the start RestoreMainChoices reads folders, product and bands; later ChangeProduct and
 * the Store functions write them back under the same keys. The script type and the engine are
 * stored as a key from a list of choices, and a stored text that names no entry falls back to a
 * fixed choice. Values of four fields travel as one text joined by semicolons. Nothing is kept
 * here between calls: all state is in the store and in the arguments.
 */
#include "settings/StoredChoices.h"

#include "core/ChoiceNames.h"
#include "core/Defaults.h"
#include "core/ProductTypes.h"
#include "core/checks/Preflight.h"
#include "core/engine/Engines.h"

namespace quarvel {

// The product stays unselected with a band count of 0, the defaults of MainChoices.
// RestoreMainChoices overwrites both texts set here, even with empty ones, so they last only until
// it runs.
MainChoices InitialMainChoices() {
    MainChoices choices;
    choices.mrtFolder = "Text1";
    choices.bandPattern = "1 1 1 1 1 1 1 1";
    return choices;
}

void ChangeProduct(SettingsStore& store, const std::string& product, std::string& bandPattern,
                   std::size_t& productBandCount) {
    // Must run before the writes, so that the bands stored belong to the product stored beside
    // them.
    ApplyProductType(product, bandPattern, productBandCount);
    store.write(keys::MODType, product);
    store.write(keys::Bands, bandPattern);
}

void RestoreMainChoices(SettingsStore& store, MainChoices& choices) {
    choices.sourceFolder = store.read(keys::SourceDir);
    choices.mrtFolder = store.read(keys::Resample);
    const std::string product = store.read(keys::MODType);
    // The pattern the last product choice or run left: what the user last used with that
    // product, so it wins over the product's default, which only fills an empty one.
    choices.bandPattern = store.read(keys::Bands);
    // Cleared first, so a stored product that matches no entry leaves nothing selected;
    // productBandCount then keeps the value it came in with, and nothing is written.
    choices.productIndex = -1;
    for (std::size_t i = 0; i < ProductListEntries.size(); ++i) {
        if (product == ProductListEntries[i]) {
            choices.productIndex = static_cast<int>(i);
            // The product's default goes into a copy because the stored pattern must survive the
            // call, while the band count is taken directly. With "1 0 1" stored, the pattern stays
            // "1 0 1" and only the count follows the product.
            std::string defaultBands = choices.bandPattern;
            ApplyProductType(product, defaultBands, choices.productBandCount);
            if (choices.bandPattern.empty()) {
                choices.bandPattern = defaultBands;
            }
            store.write(keys::MODType, product);
            store.write(keys::Bands, choices.bandPattern);
            break;
        }
    }
}

void StoreBands(SettingsStore& store, const std::string& bandPattern) {
    store.write(keys::Bands, bandPattern);
}

void StoreRunChoices(SettingsStore& store, const RunChoices& choices) {
    StoreBands(store, choices.bandPattern);
    store.write(keys::SourceDir, choices.sourceFolder);
    store.write(keys::Resample, choices.mrtFolder);
    store.write(keys::GdalDir, choices.gdalFolder);
}

std::string MrtFolderOf(const std::string& fileName) {
    // Either separator counts, whichever comes last: "C:/MRT\bin/resample" gives "C:/MRT\bin/".
    const std::size_t lastSeparator = fileName.find_last_of("\\/");
    return lastSeparator == std::string::npos ? std::string()
                                              : fileName.substr(0, lastSeparator + 1);
}

std::string StoreMrtProgram(SettingsStore& store, const std::string& fileName) {
    if (fileName.empty()) {
        return {};
    }
    const std::string folder = MrtFolderOf(fileName);
    store.write(keys::Resample, folder);
    return folder;
}

std::string StoreSourceDir(SettingsStore& store, const std::string& folder, char separator) {
    std::string sourceDir = folder;
    // The empty test has to come first, since back() is undefined on an empty string. With '/' as
    // separator, "/data" becomes "/data/" and "/data/" stays as it is.
    if (sourceDir.empty() || sourceDir.back() != separator) {
        sourceDir += separator;
    }
    store.write(keys::SourceDir, sourceDir);
    return sourceDir;
}

ScriptType ReadScriptType(const SettingsStore& store, std::vector<std::string>* warnings) {
    const std::string stored = store.read(keys::ScriptType);
    // Tested before the lookup: an empty text would otherwise end in the batch fallback below,
    // with a warning, instead of the platform's own type.
    if (stored.empty()) {
        return NativeScriptType;
    }
    if (const auto* choice = FindChoice(ScriptTypeChoices(), stored)) {
        return choice->value;
    }
    if (warnings != nullptr) {
        warnings->push_back("The stored script type " + Shown(stored) + " is " +
                            ListedWithNeitherNor(KeysOf(ScriptTypeChoices())) +
                            "; the Windows batch script is written");
    }
    return ScriptType::WindowsBatch;
}

void StoreScriptType(SettingsStore& store, ScriptType type) {
    store.write(keys::ScriptType, KeyOf(ScriptTypeChoices(), type));
}

ClusterOptions ReadClusterOptions(const SettingsStore& store) {
    // The values fill ClusterOptions by position, so their order must follow the order of its
    // members.
    return {store.read(keys::SlurmPartition), store.read(keys::SlurmTime),
            store.read(keys::SlurmMemory), store.read(keys::SlurmMaxRunning)};
}

void StoreClusterOptions(SettingsStore& store, const ClusterOptions& options) {
    store.write(keys::SlurmPartition, options.partition);
    store.write(keys::SlurmTime, options.time);
    store.write(keys::SlurmMemory, options.memory);
    store.write(keys::SlurmMaxRunning, options.maxRunning);
}

const Engine& ReadEngine(const SettingsStore& store, std::vector<std::string>* warnings) {
    const std::string stored = store.read(keys::Engine);
    // Kept in a local because FindChoice hands back a pointer to an entry of this list. The
    // entries hold pointers to engines, so the reference returned below is to the engine itself
    // and not into the list.
    const std::vector<NamedChoice<const Engine*>> engines = EngineChoices();
    if (const auto* choice = FindChoice(engines, stored)) {
        return *choice->value;
    }
    // An empty text also gets this far and takes the default engine, but without a warning.
    if (!stored.empty() && warnings != nullptr) {
        warnings->push_back("The stored engine " + Shown(stored) + " is " +
                            ListedWithNeitherNor(KeysOf(engines)) + "; MRT's programs are called");
    }
    return DefaultEngine();
}

void StoreEngine(SettingsStore& store, const Engine& engine) {
    // The key is looked up by the engine's address, so `engine` must be one of the objects
    // EngineChoices lists, not a copy.
    store.write(keys::Engine, KeyOf(EngineChoices(), &engine));
}

// Four empty fields give ";;;", which is not empty, so LoadFourFields later takes it as stored and
// clears all four fields.
std::string JoinFourFields(const FourFields& fields) {
    return fields[0] + ';' + fields[1] + ';' + fields[2] + ';' + fields[3];
}

// For "50;10" the first pass takes "50" and moves start to 3, the second takes "10", finds no
// further ";" and returns, leaving the last two fields alone.
void SplitFourFields(const std::string& value, FourFields& fields) {
    std::size_t start = 0;
    for (std::string& field : fields) {
        const std::size_t end = value.find(';', start);
        field = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) {
            // Only a hand-edited value runs out early; the fields it does not reach keep
            // their texts rather than failing with the window already hidden.
            return;
        }
        // After a trailing ";" start equals the length of the value, which substr still accepts:
        // "50;" sets the second field to the empty text.
        start = end + 1;
    }
}

bool LoadFourFields(const SettingsStore& store, const SettingKey& key, FourFields& fields) {
    const std::string value = store.read(key);
    // Without this return the split would overwrite the first field with the empty text.
    if (value.empty()) {
        return false;
    }
    SplitFourFields(value, fields);
    return true;
}

void StoreFourFields(SettingsStore& store, const SettingKey& key, const FourFields& fields) {
    store.write(key, JoinFourFields(fields));
}

} // namespace quarvel
