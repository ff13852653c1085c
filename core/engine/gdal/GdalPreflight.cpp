/*
 * Looks on disk for the GDAL programs a run will call and returns what is wrong as warnings
 * instead of refusing the run. A GDAL folder in the settings is the only place searched; without
 * one, PATH's value is split and its folders are tried. The bands planFolder put in missingBands
 * are reported after the programs.
 */
#include "core/engine/gdal/GdalPreflight.h"

#include "core/checks/Preflight.h"

namespace quarvel {

namespace {

// Joins without a separator, so `folder` has to end with one, as FoldersOf sees to for PATH. The
// second try finds a program whose file ends in .exe.
bool ProgramIn(const std::string& folder, const std::string& program, const FileSystem& fs) {
    const std::string path = folder + program;
    return fs.fileExists(path) || fs.fileExists(path + ".exe");
}

std::vector<std::string> FoldersOf(const std::string& searchPath, char listSeparator,
                                   const std::string& separator) {
    std::vector<std::string> folders;
    std::size_t start = 0;
    // Empty entries are skipped: split at ":", the value /usr/bin::/opt/ gives /usr/bin/ and
    // /opt/. The last entry sets start past the size, which ends the loop, and an empty value
    // gives no folder.
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(listSeparator, start);
        if (end == std::string::npos) {
            end = searchPath.size();
        }
        std::string folder = searchPath.substr(start, end - start);
        if (!folder.empty()) {
            if (folder.back() != '/' && folder.back() != '\\') {
                folder += separator;
            }
            folders.push_back(std::move(folder));
        }
        start = end + 1;
    }
    return folders;
}

} // namespace

std::vector<std::string> GdalPreflight(const RunSettings& settings, const Plan& plan,
                                       const FileSystem& fs, const std::string& searchPath,
                                       char listSeparator, const std::string& separator,
                                       const std::vector<std::string>& programs) {
    std::vector<std::string> warnings;
    for (const std::string& program : programs) {
        if (!settings.gdalFolder.empty()) {
            if (!ProgramIn(settings.gdalFolder, program, fs)) {
                warnings.push_back("The GDAL folder holds no " + program +
                                   " program: " + Shown(settings.gdalFolder));
            }
            continue;
        }
        bool found = false;
        for (const std::string& folder : FoldersOf(searchPath, listSeparator, separator)) {
            // Once the program is found, the short circuit spares the remaining folders their disk
            // checks.
            found = found || ProgramIn(folder, program, fs);
        }
        if (!found) {
            warnings.push_back("No folder on PATH holds GDAL's " + program +
                               " program; install GDAL or name its folder");
        }
    }
    for (const FolderPlan& folder : plan.folders) {
        for (const int band : folder.missingBands) {
            warnings.push_back(
                "The band pattern selects band " + std::to_string(band) +
                ", a layer the folder's first granule lacks: " + Shown(GranuleFolderOf(folder)));
        }
    }
    return warnings;
}

} // namespace quarvel
