/*
 * Finds the layers that must keep the nearest pixel whatever the run chose, because averaging
 * packed bits gives flags that no input pixel had. A layer is judged by the words of its name
 * alone. PlanResampling judges the layers once and stores names and band numbers in the plan, so
 * it has to run before MrtFileResampling, which looks up those numbers for the single method a
 * parameter file can name. ResamplingOfLayer decides for one layer without the plan.
 */
#include "core/engine/Resampling.h"

#include "core/checks/BandSelection.h"
#include "core/plan/Plan.h"
#include "core/plan/SourceListing.h"

#include <algorithm>
#include <cctype>

namespace quarvel {

namespace {

bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// "qa", "qc", and either followed by digits only ("qa500m" is "qa", "500m").
bool IsQualityWord(const std::string& word) {
    if (word.size() < 2 || word[0] != 'q' || (word[1] != 'a' && word[1] != 'c')) {
        return false;
    }
    return word.size() == 2 || std::isdigit(static_cast<unsigned char>(word[2])) != 0;
}

std::vector<std::string> LowerWords(const std::string& name) {
    std::vector<std::string> words;
    std::string word;
    // The added blank ends the last word, which would otherwise never be stored.
    // "sur_refl_qc_500m" gives "sur", "refl", "qc" and "500m".
    for (const char c : name + " ") {
        if (IsWordCharacter(c)) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

} // namespace

const char* MrtResamplingWord(Resampling resampling) {
    switch (resampling) {
    case Resampling::Bilinear:
        return "BILINEAR";
    case Resampling::Cubic:
        return "CUBIC_CONVOLUTION";
    case Resampling::Nearest:
        break;
    }
    return "NEAREST_NEIGHBOR";
}

const char* GdalResamplingWord(Resampling resampling) {
    switch (resampling) {
    case Resampling::Bilinear:
        return "bilinear";
    case Resampling::Cubic:
        return "cubic";
    case Resampling::Nearest:
        break;
    }
    return "near";
}

bool HoldsBitFields(const std::string& name) {
    const std::vector<std::string> words = LowerWords(name);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Whole words are compared, so "state" counts but "statement" does not. "clear" needs
        // "sky" right after it, and the bound is tested first for a name that ends in "clear".
        if (IsQualityWord(word) || word == "quality" || word == "state" || word == "reliability" ||
            word == "flag" || word == "flags" ||
            (word == "clear" && i + 1 < words.size() && words[i + 1] == "sky")) {
            return true;
        }
    }
    return false;
}

Resampling ResamplingOfLayer(Resampling chosen, const std::string& name) {
    return HoldsBitFields(name) ? Resampling::Nearest : chosen;
}

std::string NearestLayersWarning(Resampling chosen, const std::vector<std::string>& names,
                                 bool granuleFiles) {
    if (chosen == Resampling::Nearest || names.empty()) {
        return {};
    }
    std::string listed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Three names come out as "a", "b" and "c", each in quotes; the first test also covers a
        // single name.
        listed += (i == 0 ? "\"" : i + 1 == names.size() ? " and \"" : ", \"") + names[i] + "\"";
    }
    std::string warning = std::string("The layer") + (names.size() == 1 ? " " : "s ") + listed +
                          (names.size() == 1 ? " holds" : " hold") +
                          " bit fields, which keep the nearest input pixel, not " +
                          GdalResamplingWord(chosen);
    if (granuleFiles) {
        warning += "; MRT resamples all layers of a granule alike, so every layer of its "
                   "parameter files keeps the nearest pixel (mosaic mode resamples each layer "
                   "on its own, or leave the bit-field layers out)";
    }
    return warning;
}

// Null `bands` means that the file takes every layer, so one bit field anywhere in the plan is
// enough. Otherwise only the file's own bands count, and a file without bit fields keeps the
// chosen method.
std::string_view MrtFileResampling(const MrtFacts& mrt, const std::vector<int>* bands) {
    const std::vector<int>& bitFields = mrt.bitFieldBands;
    const bool holdsBitFields =
        bands == nullptr
            ? !bitFields.empty()
            : std::any_of(bands->begin(), bands->end(), [&bitFields](int band) {
                  return std::find(bitFields.begin(), bitFields.end(), band) != bitFields.end();
              });
    if (holdsBitFields) {
        return MrtResamplingWord(Resampling::Nearest);
    }
    return mrt.resampling;
}

// The first granule that was read stands for all folders. With nearest chosen, or no granule read,
// the lists are left as they are, since there is nothing to override or to judge by.
void PlanResampling(const RunSettings& settings, const SourceListing& listing, Plan& plan) {
    const GranuleInfo* first = nullptr;
    for (const ListedFolder& folder : listing.folders) {
        if (folder.firstGranule) {
            first = &*folder.firstGranule;
            break;
        }
    }
    if (first == nullptr || settings.resampling == Resampling::Nearest) {
        return;
    }
    for (const int band : SelectedBands(settings.bandPattern, first->layers.size())) {
        // Bands count from 1 and layers from 0.
        const std::string& name = first->layers[static_cast<std::size_t>(band) - 1].name;
        if (HoldsBitFields(name)) {
            plan.bitFieldLayers.push_back(name);
            plan.mrt.bitFieldBands.push_back(band);
        }
    }
}

} // namespace quarvel
