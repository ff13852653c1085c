#pragma once

#include "settings/SettingsStore.h"

#include <memory>
#include <string>

class QSettings;

namespace quarvel {

// The store on QSettings. The user's store is, on Windows, the current user's registry below
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\Quarvel (one subkey per section, one
// string value per key, where earlier installs kept their choices), and elsewhere the INI file
// Quarvel/Quarvel.ini in the user's configuration folder. Every write is flushed at once, so
// another run of the program sees it; QSettings replaces an INI file atomically.
class QtSettingsStore : public SettingsStore {
public:
    // The user's store.
    QtSettingsStore();
    // An INI file at `iniPath` in place of the user's store.
    explicit QtSettingsStore(const std::string& iniPath);
    ~QtSettingsStore() override;

    QtSettingsStore(const QtSettingsStore&) = delete;
    QtSettingsStore& operator=(const QtSettingsStore&) = delete;

    std::string read(const SettingKey& key) const override;
    void write(const SettingKey& key, const std::string& value) override;

    // Where the values live: the INI file's path, or the registry path.
    std::string location() const;
    // Whether the store could be read (and the last write flushed) without an error.
    bool healthy() const;

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace quarvel
