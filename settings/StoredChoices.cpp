#include "settings/StoredChoices.h"

#include "core/Defaults.h"
#include "core/Preflight.h"
#include "core/ProductTypes.h"
#include "core/engine/Engines.h"

namespace quarvel {

MainChoices InitialMainChoices() {
    MainChoices choices;
    choices.txtMRTDir = "Text1";
    choices.txtBands = "1 1 1 1 1 1 1 1";
    return choices;
}

void ChangeProduct(SettingsStore& store, const std::string& product, std::string& txtBands,
                   std::size_t& productBandCount) {
    ApplyProductType(product, txtBands, productBandCount);
    store.write(keys::MODType, product);
    store.write(keys::Bands, txtBands);
}

void RestoreMainChoices(SettingsStore& store, MainChoices& choices) {
    choices.txtSourceDir = store.read(keys::SourceDir);
    choices.txtMRTDir = store.read(keys::Resample);
    const std::string product = store.read(keys::MODType);
    // The pattern the last product choice or run left: what the user last used with that
    // product, so it wins over the product's default, which only fills an empty one.
    choices.txtBands = store.read(keys::Bands);
    choices.productIndex = -1;
    for (std::size_t i = 0; i < ProductListEntries.size(); ++i) {
        if (product == ProductListEntries[i]) {
            choices.productIndex = static_cast<int>(i);
            std::string defaultBands = choices.txtBands;
            ApplyProductType(product, defaultBands, choices.productBandCount);
            if (choices.txtBands.empty()) {
                choices.txtBands = defaultBands;
            }
            store.write(keys::MODType, product);
            store.write(keys::Bands, choices.txtBands);
            break;
        }
    }
}

void StoreBands(SettingsStore& store, const std::string& txtBands) {
    store.write(keys::Bands, txtBands);
}

void StoreRunChoices(SettingsStore& store, const RunChoices& choices) {
    StoreBands(store, choices.txtBands);
    store.write(keys::SourceDir, choices.txtSourceDir);
    store.write(keys::Resample, choices.txtMRTDir);
    store.write(keys::GdalDir, choices.txtGdalDir);
}

std::string MrtFolderOf(const std::string& fileName) {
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
    if (sourceDir.empty() || sourceDir.back() != separator) {
        sourceDir += separator;
    }
    store.write(keys::SourceDir, sourceDir);
    return sourceDir;
}

ScriptType ReadScriptType(const SettingsStore& store, std::vector<std::string>* warnings) {
    const std::string stored = store.read(keys::ScriptType);
    if (stored.empty()) {
        return NativeScriptType;
    }
    if (stored == "sh") {
        return ScriptType::PosixShell;
    }
    if (stored == "slurm") {
        return ScriptType::Slurm;
    }
    if (stored != "batch" && warnings != nullptr) {
        warnings->push_back("The stored script type " + Shown(stored) +
                            " is neither batch, sh nor slurm; the Windows batch script is written");
    }
    return ScriptType::WindowsBatch;
}

void StoreScriptType(SettingsStore& store, ScriptType type) {
    store.write(keys::ScriptType, type == ScriptType::PosixShell ? "sh"
                                  : type == ScriptType::Slurm    ? "slurm"
                                                                 : "batch");
}

ClusterOptions ReadClusterOptions(const SettingsStore& store) {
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
    if (const Engine* engine = FindEngine(stored)) {
        return *engine;
    }
    if (!stored.empty() && warnings != nullptr) {
        warnings->push_back("The stored engine " + Shown(stored) +
                            " is neither mrt nor gdal; MRT's programs are called");
    }
    return DefaultEngine();
}

void StoreEngine(SettingsStore& store, const Engine& engine) {
    store.write(keys::Engine, std::string(engine.key()));
}

std::string JoinFourFields(const FourFields& fields) {
    return fields[0] + ';' + fields[1] + ';' + fields[2] + ';' + fields[3];
}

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
        start = end + 1;
    }
}

bool LoadFourFields(const SettingsStore& store, const SettingKey& key, FourFields& fields) {
    const std::string value = store.read(key);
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
