/*
 * Keeps settings in a map from section and key to text, and logs what goes through read() and
 * write(); contains() leaves no trace in the log.
 */
#include "settings/MemorySettingsStore.h"

namespace quarvel {

MemorySettingsStore::MemorySettingsStore(
    std::initializer_list<std::pair<SettingKey, std::string>> values) {
    for (const auto& [key, value] : values) {
        values_[AddressOf(key)] = value;
    }
}

MemorySettingsStore MemorySettingsStore::CopyOf(const SettingsStore& store) {
    MemorySettingsStore copy;
    // Only the keys listed in keys::All are copied. The values go straight into the map, as
    // write() would log them.
    for (const SettingKey& key : keys::All) {
        std::string value = store.read(key);
        if (!value.empty()) {
            copy.values_[AddressOf(key)] = std::move(value);
        }
    }
    return copy;
}

MemorySettingsStore::Address MemorySettingsStore::AddressOf(const SettingKey& key) {
    return {key.section, key.key};
}

std::string MemorySettingsStore::read(const SettingKey& key) const {
    // Logged before the lookup, so reading a key that was never stored is recorded too; it yields
    // the empty text and adds no entry.
    log_.push_back(std::string("read ") + key.section + "/" + key.key);
    const auto found = values_.find(AddressOf(key));
    return found == values_.end() ? std::string() : found->second;
}

void MemorySettingsStore::write(const SettingKey& key, const std::string& value) {
    log_.push_back(std::string("write ") + key.section + "/" + key.key + "=" + value);
    values_[AddressOf(key)] = value;
}

bool MemorySettingsStore::contains(const SettingKey& key) const {
    return values_.count(AddressOf(key)) != 0;
}

} // namespace quarvel
