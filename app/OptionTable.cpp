/*
 * Holds the table that describes the command line's options: names, help lines, allowed values,
 * rules between options and the setters that write values into RunSettings. The group functions
 * build their options with Flag or Valued and chained calls, each of which fills fields and
 * returns the same object. Declared joins the groups in a fixed order, and CommandLineOptionTable
 * keeps the result. ParseCommandLine finds options here and runs their checks; ApplyOptions later
 * runs the setters in table order, so an option's place in the table matters.
 */
#include "app/OptionTable.h"

#include "cluster/SlurmWriter.h"
#include "core/ChoiceNames.h"
#include "core/Defaults.h"
#include "core/OutputChoiceNames.h"
#include "core/ProductTypes.h"
#include "core/plan/GranuleSelection.h"
#include "core/quality/QualityRules.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace quarvel {

CommandLineOption& CommandLineOption::shownAs(std::string shortName) {
    alias = std::move(shortName);
    return *this;
}

CommandLineOption& CommandLineOption::explainedBy(std::vector<std::string> lines) {
    help = std::move(lines);
    return *this;
}

// For options explained together: --north, --west and --south carry no help of their own and lead
// up to the lines of --east.
CommandLineOption& CommandLineOption::onTheLineOfTheNext() {
    sharesLineWithNext = true;
    return *this;
}

// Accepts exactly these words, case included, and records them as the choices to complete. It sets
// both the check and the completion, so a checkedBy or completing that should win has to come
// after it in the chain.
CommandLineOption& CommandLineOption::oneOf(std::vector<std::string> words) {
    choices = std::move(words);
    completion = ValueCompletion::Choices;
    // The words were moved into choices above, so the check takes its copy from there. Holding a
    // copy rather than a reference to this option keeps the check working once the option is moved
    // into the table.
    valueProblem = [words = choices](const std::string& name, const std::string& value) {
        for (const std::string& word : words) {
            if (value == word) {
                return std::string();
            }
        }
        return name + " takes " + ListedWithOr(words) + ", not \"" + value + "\"";
    };
    return *this;
}

// Replaces a check set before. The check returns the text of the problem, or the empty text for a
// good value.
CommandLineOption& CommandLineOption::checkedBy(
    std::function<std::string(const std::string& name, const std::string& value)> check) {
    valueProblem = std::move(check);
    return *this;
}

CommandLineOption& CommandLineOption::checkedAtTheEnd() {
    checkedAfterReading = true;
    return *this;
}

// Takes the full name of the option needed beside this one. CheckOptionsGoTogether compares it
// with the names in the table, so an alias would never match.
CommandLineOption& CommandLineOption::goingWith(std::string option) {
    goesWith = std::move(option);
    return *this;
}

// Needed on one of the two options only, since the check asks whether both are given. The reason
// continues a sentence: "--layers and --bands both give the band pattern; give one of them".
CommandLineOption& CommandLineOption::excluding(std::string option, std::string because) {
    excludes = std::move(option);
    excludesBecause = std::move(because);
    return *this;
}

CommandLineOption& CommandLineOption::requiredWithout(std::string option) {
    requiredUnless = std::move(option);
    return *this;
}

CommandLineOption& CommandLineOption::completing(ValueCompletion kind) {
    completion = kind;
    return *this;
}

// The setter gets the checked text, which is empty for a flag. An option without a setter leaves
// RunSettings alone and is looked up by name where it is needed.
CommandLineOption&
CommandLineOption::applying(std::function<void(RunSettings&, const std::string&)> set) {
    apply = std::move(set);
    return *this;
}

// Runs when the option is not given, at the option's place in the table, so it can rely on
// settings written by options declared before it.
CommandLineOption& CommandLineOption::applyingWhenAbsent(std::function<void(RunSettings&)> set) {
    applyWhenAbsent = std::move(set);
    return *this;
}

// Returns nothing unless the whole text is digits and the number lies within least and most, both
// included. With 1 and 100000, "007" gives 7, while "0", "+5" and "100001" give nothing.
std::optional<std::size_t> ReadWholeNumber(const std::string& text, std::size_t least,
                                           std::size_t most) {
    // strtoull would skip leading blanks and take a sign, turning "-1" into a huge number, so
    // anything but digits is refused first.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    // strtoull reports overflow through errno but does not clear it; without the reset an earlier
    // ERANGE would refuse a good number.
    errno = 0;
    const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE || number < least || number > most) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(number);
}

// Takes what strtod takes, so "0.5" and "1e3" both pass, the second as 1000, as long as the number
// is above zero.
std::optional<double> ReadNumberAboveZero(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // The end must be the terminator, which refuses "30s". The isfinite test catches inf and nan,
    // which strtod reads as numbers; nan would get past the comparison with 0.
    if (*end != '\0' || !std::isfinite(number) || number <= 0) {
        return std::nullopt;
    }
    return number;
}

namespace {

CommandLineOption Flag(std::string name) {
    CommandLineOption option;
    option.name = std::move(name);
    return option;
}

CommandLineOption Valued(std::string name, std::string valueName) {
    CommandLineOption option;
    option.name = std::move(name);
    option.valueName = std::move(valueName);
    return option;
}

// "A, B or C" in lines of at most `width` characters.
std::vector<std::string> ListedInLines(const std::vector<std::string>& items, std::size_t width) {
    // Starts with one empty line, so lines.back() exists even for an empty list; ProductHelp
    // appends to the last line without a test.
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Each item carries the separator that follows it: for A, B and C the pieces are "A,", "B
        // or" and "C". The separator thus counts towards the width and stays at the end of a line.
        const std::string piece = items[i] + (i + 2 < items.size()    ? ","
                                              : i + 2 == items.size() ? " or"
                                                                      : "");
        std::string& line = lines.back();
        // The 1 is the space between pieces: at width 50, a line of 44 characters takes a piece of
        // 5 and sends one of 6 to a new line. A piece is not split, even when it alone is wider.
        if (!line.empty() && line.size() + 1 + piece.size() > width) {
            // push_back may move the lines in memory, so the reference must not be used after it.
            lines.push_back(piece);
        } else {
            line += (line.empty() ? "" : " ") + piece;
        }
    }
    return lines;
}

// Joins the keys as a|b|c to serve as the name of an option's value, so a choice added to the list
// appears in it by itself.
template <typename Value> std::string ChoiceWords(const std::vector<NamedChoice<Value>>& choices) {
    std::string words;
    for (const std::string& key : KeysOf(choices)) {
        words += (words.empty() ? "" : "|") + key;
    }
    return words;
}

// A product the table lacks is looked for in the granules' names once the source is known
// (GranuleProductProblem).
std::string KnownProduct(const std::string&, const std::string& value) {
    // A name that merely looks like a product passes here; RunCommandLine then hands it to
    // ApplyGranuleProduct, which compares it with the first granule.
    if (FindProductType(value) != nullptr || LooksLikeProductName(value)) {
        return {};
    }
    return "unknown product \"" + value + "\" (known: " + KnownProductList() + ")";
}

// The range is enforced here, because wholeNumber later reads the text again without these bounds.
std::string JobCountProblem(const std::string& name, const std::string& value) {
    return ReadWholeNumber(value, 1, 100000)
               ? std::string()
               : name + " takes a whole number from 1 to 100000, not \"" + value + "\"";
}

std::string SecondsProblem(const std::string& name, const std::string& value) {
    return ReadNumberAboveZero(value)
               ? std::string()
               : name + " takes a number of seconds above 0, not \"" + value + "\"";
}

std::string ClusterTextProblem(const std::string& name, const std::string& value) {
    return ClusterOptionProblem(name, value, ClusterValue::Text);
}

std::string ClusterCountProblem(const std::string& name, const std::string& value) {
    return ClusterOptionProblem(name, value, ClusterValue::TaskCount);
}

std::vector<std::string> ProductHelp() {
    const std::vector<std::string> products(ProductListEntries.begin(), ProductListEntries.end());
    std::vector<std::string> lines = ListedInLines(products, 50);
    lines.back() += ":";
    lines.push_back("its band count and default pattern; another product");
    lines.push_back("the granules name takes its layers from them");
    return lines;
}

std::vector<std::string> ProjectionHelp() {
    std::vector<std::string> keys;
    for (const NamedChoice<Projection>& choice : ProjectionChoices()) {
        // The mark joins the key before the lines are broken, so it counts towards the width. It
        // follows InitialRunSettings, so a changed default moves it by itself.
        keys.push_back(std::string(choice.key) +
                       (choice.value == InitialRunSettings().projection ? " (default)" : ""));
    }
    return ListedInLines(keys, 50);
}

// The folders, the product and the bands.
std::vector<CommandLineOption> InputOptions() {
    // --product has to stand before --bands: setters run in this order, and the pattern given by
    // the user must replace the one the product brings. --layers and --list-layers have no setter,
    // because they need the first granule; ApplyFirstGranule deals with them.
    return {
        Valued("--source", "TEXT")
            .explainedBy({"the source folder"})
            .requiredWithout("--from-settings")
            .completing(ValueCompletion::Folder)
            .applying([](RunSettings& s, const std::string& v) { s.sourceFolder = v; }),
        Valued("--mrt", "TEXT")
            .explainedBy({"the folder of MRT's programs"})
            .completing(ValueCompletion::Folder)
            .applying([](RunSettings& s, const std::string& v) { s.mrtFolder = v; }),
        Valued("--product", "NAME")
            .explainedBy(ProductHelp())
            .oneOf({ProductListEntries.begin(), ProductListEntries.end()})
            .checkedBy(KnownProduct)
            .checkedAtTheEnd()
            .applying([](RunSettings& s, const std::string& v) {
                ApplyProductType(v, s.bandPattern, s.productBandCount);
            }),
        Valued("--bands", "TEXT")
            .explainedBy({"the band pattern, such as \"1 0 1\""})
            .applying([](RunSettings& s, const std::string& v) { s.bandPattern = v; }),
        // Layer names of the first granule, separated by commas, standing for a band pattern.
        Valued("--layers", "NAME,NAME")
            .explainedBy(
                {"the band pattern selecting these layers of the", "first granule (with GDAL)"})
            .excluding("--bands", "both give the band pattern"),
        Flag("--list-layers")
            .explainedBy({"print the layers of the first granule and exit:",
                          "index, name, grid, type, size, tab-separated"}),
    };
}

// The projection, its parameters and the area of interest.
std::vector<CommandLineOption> ProjectionOptions() {
    const AlbersParameters albers = InitialAlbersParameters();
    const AreaOfInterest area = InitialAreaOfInterest();
    // --projection stands before --pixel-size because a missing pixel size is filled from the
    // projection in the settings. The other way round, it would follow the projection the settings
    // held before --projection was applied.
    return {
        Valued("--projection", "NAME")
            .explainedBy(ProjectionHelp())
            .oneOf(KeysOf(ProjectionChoices()))
            .applying([](RunSettings& s, const std::string& v) {
                // FindChoice's result is used without a test, which holds because oneOf has
                // refused words outside the same list before a setter runs. The other setters
                // built on FindChoice depend on this too.
                s.projection = FindChoice(ProjectionChoices(), v)->value;
            }),
        Valued("--pixel-size", "TEXT")
            .explainedBy({"default " + DefaultPixelSize(Projection::Albers) + ", or " +
                          DefaultPixelSize(Projection::Geographic) + " for geographic"})
            .applying([](RunSettings& s, const std::string& v) { s.pixelSize = v; })
            .applyingWhenAbsent(
                [](RunSettings& s) { s.pixelSize = DefaultPixelSize(s.projection); }),
        Valued("--central-meridian", "TEXT")
            .explainedBy({"Albers parameters (defaults " + albers.centralMeridian + ", " +
                          albers.standardParallel1 + ", " + albers.standardParallel2 + ", " +
                          albers.falseEasting + ")"})
            .applying([](RunSettings& s, const std::string& v) { s.albers.centralMeridian = v; }),
        Valued("--standard-parallel-1", "TEXT").applying([](RunSettings& s, const std::string& v) {
            // This option and the next two have no help lines; --central-meridian lists the
            // defaults of all four in their order.
            s.albers.standardParallel1 = v;
        }),
        Valued("--standard-parallel-2", "TEXT").applying([](RunSettings& s, const std::string& v) {
            s.albers.standardParallel2 = v;
        }),
        Valued("--false-easting", "TEXT").applying([](RunSettings& s, const std::string& v) {
            s.albers.falseEasting = v;
        }),
        Valued("--north", "TEXT")
            .onTheLineOfTheNext()
            .applying([](RunSettings& s, const std::string& v) { s.areaOfInterest.north = v; }),
        Valued("--west", "TEXT")
            .onTheLineOfTheNext()
            .applying([](RunSettings& s, const std::string& v) { s.areaOfInterest.west = v; }),
        Valued("--south", "TEXT")
            .onTheLineOfTheNext()
            .applying([](RunSettings& s, const std::string& v) { s.areaOfInterest.south = v; }),
        Valued("--east", "TEXT")
            .explainedBy({"the area of interest in degrees (default " + area.north + ": none)"})
            .applying([](RunSettings& s, const std::string& v) { s.areaOfInterest.east = v; }),
    };
}

// Sets the minus sign aside, as ReadWholeNumber takes digits only. "-33" is read as 33 and passes;
// "-0" gives 0 and a lone "-" leaves the empty text, and both are refused.
std::string UtmZoneProblem(const std::string& name, const std::string& value) {
    const bool south = !value.empty() && value[0] == '-';
    const std::optional<std::size_t> zone = ReadWholeNumber(value.substr(south ? 1 : 0), 1, 60);
    return zone
               ? std::string()
               : name + " takes a zone from 1 to 60, negative for the south, not \"" + value + "\"";
}

// The resampling, the datum, the parameters of the projections beyond Albers' four, and the
// GDAL engine's own CRS.
std::vector<CommandLineOption> ProjectionChoiceOptions() {
    return {
        Valued("--resampling", ChoiceWords(ResamplingChoices()))
            .explainedBy({"how output pixels take input values (default nearest);",
                          "layers of bit fields (QA, state, reliability) keep",
                          "the nearest pixel"})
            .oneOf(KeysOf(ResamplingChoices()))
            .applying([](RunSettings& s, const std::string& v) {
                s.resampling = FindChoice(ResamplingChoices(), v)->value;
            }),
        Valued("--datum", ChoiceWords(DatumChoices()))
            .explainedBy({"the datum of geographic, Albers, UTM and polar",
                          "stereographic output (default wgs84)"})
            .oneOf(KeysOf(DatumChoices()))
            .applying([](RunSettings& s, const std::string& v) {
                s.datum = FindChoice(DatumChoices(), v)->value;
            }),
        Valued("--latitude-of-origin", "TEXT")
            .onTheLineOfTheNext()
            .applying([](RunSettings& s, const std::string& v) {
                s.projectionParameters.latitudeOfOrigin = v;
            }),
        Valued("--false-northing", "TEXT")
            .explainedBy({"Albers and laea parameters (default 0)"})
            .applying([](RunSettings& s, const std::string& v) {
                s.projectionParameters.falseNorthing = v;
            }),
        Valued("--utm-zone", "N")
            .explainedBy({"UTM's zone, 1 to 60, negative for the south (default:",
                          "the zone of the area of interest's centre)"})
            .checkedBy(UtmZoneProblem)
            .applying(
                [](RunSettings& s, const std::string& v) { s.projectionParameters.utmZone = v; }),
        Valued("--latitude-of-true-scale", "TEXT")
            .explainedBy({"polar stereographic, below the pole the central",
                          "meridian (default 90; negative: the south pole)"})
            .applying([](RunSettings& s, const std::string& v) {
                s.projectionParameters.latitudeOfTrueScale = v;
            }),
        Valued("--crs", "TEXT")
            .explainedBy({"with --engine gdal: the output CRS (EPSG:3035, a PROJ",
                          "text or WKT) in place of the projection's"})
            .applying([](RunSettings& s, const std::string& v) { s.projectionParameters.crs = v; }),
    };
}

// The script, the engine and SLURM's requests.
std::vector<CommandLineOption> ScriptOptions() {
    // The flags here switch a setting one way only. When one is not given, the value from the
    // starting settings stays, be it the default or a stored choice; --keep-intermediate works by
    // turning removeIntermediates off.
    return {
        Flag("--mosaic")
            .explainedBy({"mosaic each folder band by band, then reproject"})
            .applying([](RunSettings& s, const std::string&) { s.mosaic = true; }),
        Flag("--keep-intermediate")
            .explainedBy({"keep the mosaics and parameter files of mosaic mode"})
            .applying([](RunSettings& s, const std::string&) { s.removeIntermediates = false; }),
        Valued("--script", ChoiceWords(ScriptTypeChoices()))
            .explainedBy({"the kind of script (default sh, or batch on Windows;",
                          "with --from-settings the stored choice); slurm writes",
                          "a job list, SLURM array jobs and !submit.sh"})
            .oneOf(KeysOf(ScriptTypeChoices()))
            .applying([](RunSettings& s, const std::string& v) {
                // Without --script the starting value stays, which StartingSettings sets to
                // NativeScriptType unless --from-settings supplies it.
                s.scriptType = FindChoice(ScriptTypeChoices(), v)->value;
            }),
        Valued("--engine", ChoiceWords(EngineChoices()))
            .explainedBy({"reproject with MRT (default); with GDAL: quarvel-warp, all",
                          "layers of a granule at once (gdal), or GDAL's gdalwarp,",
                          "a layer at a time (gdalwarp)"})
            .oneOf(KeysOf(EngineChoices()))
            .applying([](RunSettings& s, const std::string& v) {
                s.engine = FindChoice(EngineChoices(), v)->value;
            }),
        Valued("--gdal", "TEXT")
            .explainedBy({"the folder of GDAL's programs (default: found on PATH)"})
            .completing(ValueCompletion::Folder)
            .applying([](RunSettings& s, const std::string& v) { s.gdalFolder = v; }),
        Valued("--slurm-partition", "TEXT")
            .explainedBy({"SLURM's partition for every task"})
            .checkedBy(ClusterTextProblem)
            .applying([](RunSettings& s, const std::string& v) { s.cluster.partition = v; }),
        Valued("--slurm-time", "TEXT")
            .explainedBy({"SLURM's time limit per task, such as 1:00:00"})
            .checkedBy(ClusterTextProblem)
            .applying([](RunSettings& s, const std::string& v) { s.cluster.time = v; }),
        Valued("--slurm-mem", "TEXT")
            .explainedBy({"SLURM's memory per task, such as 2G"})
            .checkedBy(ClusterTextProblem)
            .applying([](RunSettings& s, const std::string& v) { s.cluster.memory = v; }),
        Valued("--slurm-max-running", "N")
            .explainedBy({"the most tasks of an array running at once"})
            .checkedBy(ClusterCountProblem)
            .applying([](RunSettings& s, const std::string& v) { s.cluster.maxRunning = v; }),
        // Every job again, even those whose records say they are done (--run and SLURM lists).
    };
}

// The GDAL engine's quality step: masks by QA layers, physical values, spectral indices.
std::string IndexListProblem(const std::string& name, const std::string& value) {
    // Judges the whole list, since the check of oneOf would compare "ndvi,evi" with single words
    // and refuse it.
    return IndexList(value)
               ? std::string()
               : name + " takes ndvi, evi or ndwi, separated by commas, not \"" + value + "\"";
}

std::vector<CommandLineOption> QualityOptions() {
    // In --quality and --index the words of oneOf serve as choices only; the checkedBy after it
    // takes the place of its check, so that a bit rule or a list of indices is accepted as well.
    return {
        Valued("--quality", "good|good-marginal|BITS")
            .explainedBy({"with GDAL: mask each layer by its QA layer, keeping",
                          "good pixels, good and marginal ones, or those whose",
                          "bits pass a rule such as 0-1=0,2-5<=2"})
            .oneOf({QualityGood, QualityGoodMarginal})
            .checkedBy([](const std::string& name, const std::string& value) {
                const std::string problem = QualityChoiceProblem(value);
                // The name is added only to a real problem; put before an empty text, it would
                // turn a good value into an error.
                return problem.empty() ? problem : name + ": " + problem;
            })
            .applying([](RunSettings& s, const std::string& v) { s.quality.quality = v; }),
        Flag("--physical")
            .explainedBy({"with GDAL: write Float32 values in the layer's units,",
                          "fill and out-of-range values as NaN"})
            .applying([](RunSettings& s, const std::string&) { s.quality.physical = true; }),
        Valued("--index", "ndvi|evi|ndwi")
            .explainedBy({"with GDAL: write these indices of MOD09A1/Q1,",
                          "separated by commas, as <base>_res.NDVI.tif ..."})
            .oneOf({"ndvi", "evi", "ndwi"})
            .checkedBy(IndexListProblem)
            .applying([](RunSettings& s, const std::string& v) { s.quality.indices = v; }),
    };
}

// Where the outputs go, what they are, and the stacks of dates made of them.
std::vector<CommandLineOption> OutputOptions() {
    // --stack only records the wish: RunCommandLine calls WriteStacks once the jobs of --run have
    // all succeeded.
    return {
        Valued("--output", "FOLDER")
            .explainedBy({"write the outputs (and the run's own files) into",
                          "subfolders of FOLDER named as the source folder's,",
                          "leaving the source folder untouched"})
            .completing(ValueCompletion::Folder)
            .applying([](RunSettings& s, const std::string& v) { s.outputs.folder = v; }),
        Valued("--format", ChoiceWords(OutputFormatChoices()))
            .explainedBy({"with GDAL: GeoTIFF (default) or cloud-optimised", "GeoTIFF"})
            .oneOf(KeysOf(OutputFormatChoices()))
            .applying([](RunSettings& s, const std::string& v) {
                s.outputs.format = FindChoice(OutputFormatChoices(), v)->value;
            }),
        Valued("--compress", ChoiceWords(OutputCompressionChoices()))
            .explainedBy({"with GDAL: the outputs' compression (default deflate,",
                          "tiled, predictor 2; none: as gdalwarp writes it)"})
            .oneOf(KeysOf(OutputCompressionChoices()))
            .applying([](RunSettings& s, const std::string& v) {
                s.outputs.compression = FindChoice(OutputCompressionChoices(), v)->value;
            }),
        Flag("--stack")
            .explainedBy({"after the run, per layer a VRT of every folder's", "outputs by date"})
            .applying([](RunSettings& s, const std::string&) { s.outputs.stack = true; }),
    };
}

// Which granules of each folder a run takes, and its jobs by acquisition date.
std::vector<CommandLineOption> GranuleOptions() {
    // The setter of --group-by ignores its value because "date" is the only word accepted; with a
    // second word it would have to look at it. Dates and tiles are stored as the text that was
    // checked.
    return {
        Valued("--group-by", "date")
            .explainedBy({"jobs, mosaics and lists per acquisition date of",
                          "each folder (AYYYYDDD of the granules' names)"})
            .oneOf({"date"})
            .applying([](RunSettings& s, const std::string&) { s.granules.groupByDate = true; }),
        Valued("--from", "YYYY-MM-DD")
            .onTheLineOfTheNext()
            .checkedBy(DateProblem)
            .applying([](RunSettings& s, const std::string& v) { s.granules.from = v; }),
        Valued("--to", "YYYY-MM-DD")
            .explainedBy({"only granules acquired from, to this day (inclusive)"})
            .checkedBy(DateProblem)
            .applying([](RunSettings& s, const std::string& v) { s.granules.to = v; }),
        Valued("--tiles", "LIST")
            .explainedBy({"only granules of these tiles, such as h20v02,h21-22v02-03"})
            .checkedBy(TilesProblem)
            .applying([](RunSettings& s, const std::string& v) { s.granules.tiles = v; }),
        Flag("--tiles-from-aoi")
            .explainedBy({"only granules of the tiles the area of interest", "touches"})
            .applying([](RunSettings& s, const std::string&) { s.granules.tilesFromArea = true; }),
    };
}

// Running the jobs, the stored settings, and the program itself.
std::vector<CommandLineOption> RunningOptions() {
    // Only --overwrite reaches RunSettings; the rest have no setter. --from-settings stands before
    // --run so that CheckOptionsGoTogether, which walks the table backwards, reports a --jobs
    // without --run before a --settings-file without --from-settings.
    return {
        Flag("--overwrite")
            .explainedBy(
                {"run (--run) or list (slurm) every job again, also those", "already done"})
            .applying([](RunSettings& s, const std::string&) { s.overwrite = true; }),
        Flag("--status").explainedBy({"count the jobs done, failed and not run; write nothing"}),
        Flag("--from-settings").explainedBy({"start from the choices stored by the window"}),
        Valued("--settings-file", "PATH")
            .explainedBy({"with --from-settings: read this INI file instead"})
            .goingWith("--from-settings")
            .completing(ValueCompletion::File),
        Flag("--strict").explainedBy({"exit with 3 when the run has warnings"}),
        Flag("--run").explainedBy({"then run the jobs (the script stays where it still works)"}),
        Valued("--jobs", "N")
            .explainedBy(
                {"with --run: run up to N jobs at once (default: the", "number of logical CPUs)"})
            .checkedBy(JobCountProblem)
            .goingWith("--run"),
        Valued("--job-timeout", "SECONDS")
            .explainedBy({"with --run: stop a job that runs longer"})
            .checkedBy(SecondsProblem)
            .goingWith("--run"),
        Flag("--quiet").explainedBy({"with --run: show only the summary"}).goingWith("--run"),
        Flag("--help").shownAs("-h").explainedBy({"show this text"}),
        Flag("--version").explainedBy({"show the version"}),
    };
}

std::vector<CommandLineOption> Declared() {
    std::vector<CommandLineOption> table;
    // The order of the groups is the order in which setters run. The functions must share one
    // signature, as the braced list needs a single type.
    for (auto group : {InputOptions, ProjectionOptions, ProjectionChoiceOptions, ScriptOptions,
                       GranuleOptions, OutputOptions, QualityOptions, RunningOptions}) {
        for (CommandLineOption& option : group()) {
            table.push_back(std::move(option));
        }
    }
    return table;
}

} // namespace

const std::vector<CommandLineOption>& CommandLineOptionTable() {
    // Built on the first call and kept until the program ends, so pointers and references into it
    // stay valid as long as the table does not change.
    static const std::vector<CommandLineOption> table = Declared();
    return table;
}

// Compares whole names, so a shortened option is not found. Returns a pointer into the table, or
// null, which ParseCommandLine reports as an unknown argument.
const CommandLineOption* FindCommandLineOption(const std::string& name) {
    for (const CommandLineOption& option : CommandLineOptionTable()) {
        // An option without an alias has an empty one; without the test, an empty argument would
        // match the first such option instead of being unknown.
        if (name == option.name || (!option.alias.empty() && name == option.alias)) {
            return &option;
        }
    }
    return nullptr;
}

} // namespace quarvel
