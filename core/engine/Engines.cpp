/*
 * Keeps one list of engine pointers that lookup, the default and registration share. Its order
 * matters: DefaultEngine takes the front, and RegisterEngine only appends, so the default never
 * changes.
 */
#include "core/engine/Engines.h"

#include "core/engine/gdal/GdalEngine.h"
#include "core/engine/mrt/MrtEngine.h"

#include <stdexcept>
#include <string>

namespace quarvel {

namespace {

std::vector<const Engine*>& Registry() {
    static const MrtEngine mrt;
    static const GdalEngine gdal(GdalWarper::QuarvelWarp);
    static const GdalEngine gdalwarp(GdalWarper::Gdalwarp);
    // Declared after the engines it points to: statics are destroyed in reverse order, so the list
    // goes before they do.
    static std::vector<const Engine*> engines{&mrt, &gdal, &gdalwarp};
    return engines;
}

} // namespace

const std::vector<const Engine*>& AllEngines() {
    return Registry();
}

const Engine* FindEngine(std::string_view key) {
    for (const Engine* engine : Registry()) {
        if (engine->key() == key) {
            return engine;
        }
    }
    return nullptr;
}

const Engine& DefaultEngine() {
    return *Registry().front();
}

void RegisterEngine(const Engine& engine) {
    if (FindEngine(engine.key()) != nullptr) {
        throw std::invalid_argument("an engine is registered under \"" + std::string(engine.key()) +
                                    "\" already");
    }
    Registry().push_back(&engine);
}

} // namespace quarvel
