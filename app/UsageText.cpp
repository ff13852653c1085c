/*
 * Builds the help text by setting the option rows, generated from the option table, between a
 * fixed introduction and fixed closing notes. The exit codes in those notes are plain text, so
 * they must be kept in step with the values the program returns.
 */
#include "app/UsageText.h"

#include "app/OptionTable.h"

namespace quarvel {

namespace {

// The column where the help begins; an option shown wider gets its help on the lines below.
constexpr std::size_t HelpColumn = 28;

// For example "-h, --help" with an alias, or "--jobs N" with a value name.
std::string Shown(const CommandLineOption& option) {
    return (option.alias.empty() ? "" : option.alias + ", ") + option.name +
           (option.takesValue() ? " " + option.valueName : "");
}

std::string OptionLines() {
    std::string text;
    std::string shown;
    for (const CommandLineOption& option : CommandLineOptionTable()) {
        // Appends rather than assigns: an option sharing its line leaves its text here for the
        // next one, and its own help is not printed.
        shown += "  " + Shown(option);
        if (option.sharesLineWithNext) {
            continue;
        }
        // At least two spaces must separate option and help: 26 characters still fit beside it, 27
        // do not.
        const bool besideTheHelp = shown.size() + 2 <= HelpColumn;
        for (std::size_t line = 0; line < option.help.size(); ++line) {
            if (line > 0 || !besideTheHelp) {
                text += (line == 0 ? shown + "\n" : "") + std::string(HelpColumn, ' ');
            } else {
                text += shown + std::string(HelpColumn - shown.size(), ' ');
            }
            text += option.help[line] + "\n";
        }
        // Without help lines the loop above never writes `shown`, so it is written here.
        if (option.help.empty()) {
            text += shown + "\n";
        }
        shown.clear();
    }
    return text;
}

} // namespace

std::string UsageText() {
    return "Usage: quarvel-batch --source FOLDER [options]\n"
           "\n"
           "Writes the MRT batch script into FOLDER and, in each of its subfolders, the\n"
           "resampling parameter files and the mosaic input list files.prm.\n"
           "\n" +
           OptionLines() +
           "\n"
           "Relative folders are taken from the current folder; a separator is added to a\n"
           "folder that does not end with one.\n"
           "Without --product, a build with GDAL takes the band count from the first granule.\n"
           "Exit codes: 0 done, 1 the run failed, 2 a usage error or an unreadable granule,\n"
           "3 warnings under --strict, 4 a job failed under --run, 130 --run was interrupted.\n";
}

} // namespace quarvel
