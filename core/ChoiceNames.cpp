/*
 * Holds the tables that tie each choice's enum value to its key and its display name, and joins
 * keys into readable lists for messages. Four tables are fixed and built on first use; the engine
 * list is gathered anew from the registry at each call. The order of the entries is the order in
 * which callers list them.
 */
#include "core/ChoiceNames.h"

#include "core/engine/Engines.h"

namespace quarvel {

namespace {

// The text before each item depends on its position: nothing before the first, last before the
// final one, a comma otherwise. With " or ", {a, b, c} gives "a, b or c", {a} gives "a", and an
// empty list gives an empty text.
std::string Listed(const std::vector<std::string>& items, const char* last) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += i == 0 ? "" : i + 1 == items.size() ? last : ", ";
        text += items[i];
    }
    return text;
}

} // namespace

const std::vector<NamedChoice<Projection>>& ProjectionChoices() {
    static const std::vector<NamedChoice<Projection>> choices = {
        {Projection::Geographic, "geographic", "Geographic"},
        {Projection::Albers, "albers", "Albers"},
        {Projection::Sinusoidal, "sinusoidal", "Sinusoidal"},
        {Projection::Utm, "utm", "UTM"},
        {Projection::LambertAzimuthal, "laea", "Lambert azimuthal"},
        {Projection::PolarStereographic, "polar-stereographic", "Polar stereographic"},
    };
    return choices;
}

const std::vector<NamedChoice<Resampling>>& ResamplingChoices() {
    static const std::vector<NamedChoice<Resampling>> choices = {
        {Resampling::Nearest, "nearest", "Nearest"},
        {Resampling::Bilinear, "bilinear", "Bilinear"},
        {Resampling::Cubic, "cubic", "Cubic"},
    };
    return choices;
}

const std::vector<NamedChoice<Datum>>& DatumChoices() {
    static const std::vector<NamedChoice<Datum>> choices = {
        {Datum::Wgs84, "wgs84", "WGS84"},
        {Datum::Nad83, "nad83", "NAD83"},
        {Datum::Nad27, "nad27", "NAD27"},
        {Datum::Wgs72, "wgs72", "WGS72"},
    };
    return choices;
}

const std::vector<NamedChoice<ScriptType>>& ScriptTypeChoices() {
    static const std::vector<NamedChoice<ScriptType>> choices = {
        {ScriptType::WindowsBatch, "batch", "Windows batch"},
        {ScriptType::PosixShell, "sh", "POSIX shell"},
        {ScriptType::Slurm, "slurm", "SLURM cluster"},
    };
    return choices;
}

// Key and name are stored as views, so the text behind engine->key() and engine->displayName()
// must outlive the returned list.
std::vector<NamedChoice<const Engine*>> EngineChoices() {
    std::vector<NamedChoice<const Engine*>> choices;
    for (const Engine* engine : AllEngines()) {
        choices.push_back({engine, engine->key(), engine->displayName()});
    }
    return choices;
}

std::string ListedWithOr(const std::vector<std::string>& items) {
    return Listed(items, " or ");
}

std::string ListedWithNeitherNor(const std::vector<std::string>& items) {
    return "neither " + Listed(items, " nor ");
}

} // namespace quarvel
