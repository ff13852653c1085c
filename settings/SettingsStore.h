#pragma once

#include "settings/SettingsKeys.h"

#include <string>

namespace quarvel {

// A per-user store of texts addressed by section and key (the application is always
// "Quarvel"). A key that was never written reads as the empty text. Texts are UTF-8.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::string read(const SettingKey& key) const = 0;
    virtual void write(const SettingKey& key, const std::string& value) = 0;
};

} // namespace quarvel
