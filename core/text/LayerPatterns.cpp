/*
 * Turns a choice of layers into a band pattern and back, with a vector of ticks, one per layer in
 * the granule's order, as the form between the two. Typed text is first split into names, each
 * name is looked up among the layers to set its tick, and the ticks are then written out as
 * digits. The opposite way leaves the reading of the pattern to SelectedBands.
 */
#include "core/text/LayerPatterns.h"

#include "core/checks/BandSelection.h"

#include <algorithm>

namespace quarvel {

namespace {

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Quoted and joined for the error messages; "none" keeps the sentence whole for a granule without
// layers.
std::string NamesOf(const std::vector<Layer>& layers) {
    std::string names;
    for (const Layer& layer : layers) {
        names += (names.empty() ? "\"" : ", \"") + layer.name + "\"";
    }
    return names.empty() ? "none" : names;
}

} // namespace

std::string PatternOfTicks(const std::vector<bool>& ticks) {
    std::string pattern;
    for (const bool tick : ticks) {
        pattern += pattern.empty() ? "" : " ";
        pattern += tick ? '1' : '0';
    }
    return pattern;
}

std::vector<bool> TicksOfPattern(const std::string& pattern, std::size_t layerCount) {
    std::vector<bool> ticks(layerCount, false);
    // SelectedBands counts bands from 1, so band 3 sets ticks[2].
    for (const int band : SelectedBands(pattern, layerCount)) {
        ticks[static_cast<std::size_t>(band - 1)] = true;
    }
    return ticks;
}

std::string PatternOfLayerNames(const std::vector<Layer>& layers,
                                const std::vector<std::string>& names) {
    if (names.empty()) {
        throw UnknownLayerError("no layer named; the granule's layers are " + NamesOf(layers));
    }
    std::vector<bool> ticks(layers.size(), false);
    // Ticks are set by the layer's position, so the order and repeats of the names leave no trace:
    // C, A, C among layers A, B, C gives "1 0 1".
    for (const std::string& name : names) {
        const auto found = std::find_if(layers.begin(), layers.end(),
                                        [&name](const Layer& layer) { return layer.name == name; });
        if (found == layers.end()) {
            throw UnknownLayerError("the granule has no layer \"" + name + "\"; its layers are " +
                                    NamesOf(layers));
        }
        ticks[static_cast<std::size_t>(found - layers.begin())] = true;
    }
    return PatternOfTicks(ticks);
}

std::vector<std::string> SplitLayerNames(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The <= lets a text ending in a comma yield one last empty piece, dropped below; without a
    // further comma, start becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        std::string name = Trimmed(text.substr(start, comma - start));
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
        start = comma + 1;
    }
    return names;
}

std::string LayerSize(const Layer& layer) {
    return std::to_string(layer.columns) + "x" + std::to_string(layer.rows);
}

} // namespace quarvel
