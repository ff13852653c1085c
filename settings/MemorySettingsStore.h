#pragma once

#include "settings/SettingsStore.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quarvel {

// A store held in memory, for tests and for runs that must leave the user's store alone. It
// keeps a log of every read and write in the order they happen, so a test can check the order
// as well as the outcome: "read Keys/Bands", "write Keys/Bands=1 0 1".
class MemorySettingsStore : public SettingsStore {
public:
    MemorySettingsStore() = default;
    // Starts with these values stored; seeding is not logged.
    MemorySettingsStore(std::initializer_list<std::pair<SettingKey, std::string>> values);

    // A copy of every key of `store` that holds a text, so that what runs against the copy
    // cannot change `store`. Copying is not logged.
    static MemorySettingsStore CopyOf(const SettingsStore& store);

    std::string read(const SettingKey& key) const override;
    void write(const SettingKey& key, const std::string& value) override;

    // Whether the key has been written (or seeded), as opposed to reading as the empty text.
    bool contains(const SettingKey& key) const;

    const std::vector<std::string>& log() const { return log_; }
    void clearLog() { log_.clear(); }

private:
    using Address = std::pair<std::string, std::string>;
    static Address AddressOf(const SettingKey& key);

    std::map<Address, std::string> values_;
    mutable std::vector<std::string> log_;
};

} // namespace quarvel
