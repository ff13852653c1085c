#pragma once

#include "core/RunSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

// One value of a choice: the key the command line takes and the settings store, and the name
// the window shows.
template <typename Value> struct NamedChoice {
    Value value;
    std::string_view key;
    std::string_view displayName;
};

// Every projection, script type and engine with its key and its name, in the order the usage
// text and the window list them. The command line, the stored settings and the window read
// them here only. The engines are the registry's (core/engine/Engines.h), as it holds them
// when asked.
const std::vector<NamedChoice<Projection>>& ProjectionChoices();
const std::vector<NamedChoice<ScriptType>>& ScriptTypeChoices();
// The resampling methods and the datums, the first of each the default.
const std::vector<NamedChoice<Resampling>>& ResamplingChoices();
const std::vector<NamedChoice<Datum>>& DatumChoices();
std::vector<NamedChoice<const Engine*>> EngineChoices();

// The choice whose key is `key`, or nullptr.
template <typename Value>
const NamedChoice<Value>* FindChoice(const std::vector<NamedChoice<Value>>& choices,
                                     const std::string& key) {
    for (const NamedChoice<Value>& choice : choices) {
        if (key == choice.key) {
            return &choice;
        }
    }
    return nullptr;
}

// The key of `value`, which every list holds.
template <typename Value>
std::string KeyOf(const std::vector<NamedChoice<Value>>& choices, Value value) {
    for (const NamedChoice<Value>& choice : choices) {
        if (choice.value == value) {
            return std::string(choice.key);
        }
    }
    return {};
}

template <typename Value>
std::vector<std::string> KeysOf(const std::vector<NamedChoice<Value>>& choices) {
    std::vector<std::string> keys;
    for (const NamedChoice<Value>& choice : choices) {
        keys.emplace_back(choice.key);
    }
    return keys;
}

// "a, b or c" ("a or b", "a").
std::string ListedWithOr(const std::vector<std::string>& items);
// "neither a, b nor c" ("neither a nor b").
std::string ListedWithNeitherNor(const std::vector<std::string>& items);

} // namespace quarvel
