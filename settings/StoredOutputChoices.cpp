/*
 * Maps the output choices to stored texts and back. The folder passes through as it is, the stack
 * flag is compared with "1", and format and compression go through ReadChoice, which turns a
 * stored key into its value.
 */
#include "settings/StoredOutputChoices.h"

#include "core/OutputChoiceNames.h"
#include "core/checks/Preflight.h"
#include "settings/SettingsKeys.h"

namespace quarvel {

namespace {

// The caller names the default, so it need not be the first entry of the list; it serves both an
// absent value and an unknown key, and only the latter warns. `what` is the setting's name within
// the warning.
template <typename Value>
Value ReadChoice(const SettingsStore& store, const SettingKey& key,
                 const std::vector<NamedChoice<Value>>& choices, Value byDefault,
                 const std::string& what, std::vector<std::string>* warnings) {
    const std::string stored = store.read(key);
    if (stored.empty()) {
        return byDefault;
    }
    if (const NamedChoice<Value>* choice = FindChoice(choices, stored)) {
        return choice->value;
    }
    if (warnings != nullptr) {
        warnings->push_back("The stored " + what + " " + Shown(stored) + " is " +
                            ListedWithNeitherNor(KeysOf(choices)) + "; the default is used");
    }
    return byDefault;
}

} // namespace

OutputChoices ReadOutputChoices(const SettingsStore& store, std::vector<std::string>* warnings) {
    OutputChoices choices;
    choices.folder = store.read(keys::OutputDir);
    choices.format = ReadChoice(store, keys::OutputFormat, OutputFormatChoices(),
                                OutputFormat::GeoTiff, "output format", warnings);
    choices.compression = ReadChoice(store, keys::Compression, OutputCompressionChoices(),
                                     OutputCompression::EngineDefault, "compression", warnings);
    choices.stack = store.read(keys::Stack) == "1";
    return choices;
}

void StoreOutputChoices(SettingsStore& store, const OutputChoices& choices) {
    store.write(keys::OutputDir, choices.folder);
    store.write(keys::OutputFormat, KeyOf(OutputFormatChoices(), choices.format));
    // The engine's default is written as the empty text, which ReadChoice turns back into
    // EngineDefault before it looks at the list.
    store.write(keys::Compression, choices.compression == OutputCompression::EngineDefault
                                       ? std::string()
                                       : KeyOf(OutputCompressionChoices(), choices.compression));
    // Off is stored as the empty text, so it reads the same as a value never written.
    store.write(keys::Stack, choices.stack ? "1" : "");
}

} // namespace quarvel
