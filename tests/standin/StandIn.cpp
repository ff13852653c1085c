// Stand-ins for MRT's resample and mrtmosaic: they read their input the way MRT does, fail
// the way MRT would, write empty output files, and append one record per run to the file
// named by STANDIN_LOG, so that a test can see where and how each program was started.
//
// A record is one line of tab-separated fields (Windows names cannot hold a tab):
//   program, exit code, working folder, MRTDATADIR ("<unset>" when unset), message, arguments...
// Everything is written as UTF-8 with "\n" line ends.
//
// STANDIN_BAND_COUNT, when set, is the band count of every input; a spectral subset of any
// other length is refused.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace fs = std::filesystem;

namespace {

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

#ifdef _WIN32

std::wstring Wide(const std::string& text, UINT codePage) {
    if (text.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// Names inside the files MRT reads are in the ANSI code page; everything else is UTF-8.
fs::path PathFromFileText(const std::string& text) {
    return fs::path(Wide(text, CP_ACP));
}

std::string FileTextToUtf8(const std::string& text) {
    return Utf8(Wide(text, CP_ACP));
}

fs::path PathFromUtf8(const std::string& text) {
    return fs::path(Wide(text, CP_UTF8));
}

std::string PathToUtf8(const fs::path& path) {
    return Utf8(path.wstring());
}

std::vector<std::string> Arguments(int, char**) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        args.push_back(Utf8(wide[i]));
    }
    LocalFree(wide);
    return args;
}

bool Environment(const char* name, std::string& value) {
    const std::wstring wideName = Wide(name, CP_UTF8);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) {
        return false;
    }
    std::wstring wide(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), wide.data(), size);
    wide.resize(length);
    value = Utf8(wide);
    return true;
}

#else

fs::path PathFromFileText(const std::string& text) {
    return fs::path(text);
}

std::string FileTextToUtf8(const std::string& text) {
    return text;
}

fs::path PathFromUtf8(const std::string& text) {
    return fs::path(text);
}

std::string PathToUtf8(const fs::path& path) {
    return path.string();
}

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool Environment(const char* name, std::string& value) {
    const char* found = std::getenv(name);
    if (found == nullptr) {
        return false;
    }
    value = found;
    return true;
}

#endif

std::string UpperCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           UpperCase(text.substr(text.size() - end.size())) == UpperCase(end);
}

std::string ReadWhole(const fs::path& path, const std::string& what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Failure("cannot open " + what + " " + PathToUtf8(path));
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteEmpty(const fs::path& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw Failure("cannot create output file " + PathToUtf8(path));
    }
}

void RequireExisting(const fs::path& path, const std::string& what) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        throw Failure(what + " does not exist: " + PathToUtf8(path));
    }
}

// The band count every input is said to have, or -1 when nobody said.
long ToldBandCount() {
    std::string text;
    if (!Environment("STANDIN_BAND_COUNT", text) || text.empty()) {
        return -1;
    }
    return std::strtol(text.c_str(), nullptr, 10);
}

void CheckSubsetLength(std::size_t length) {
    const long told = ToldBandCount();
    if (told >= 0 && static_cast<long>(length) != told) {
        throw Failure("spectral subset has " + std::to_string(length) + " entries, the input has " +
                      std::to_string(told) + " bands");
    }
}

// --- MRT's parameter file grammar ---

struct Token {
    std::string text;
    bool quoted = false;
    int line = 0;

    bool is(char c) const { return !quoted && text.size() == 1 && text[0] == c; }
};

bool IsSeparator(char c) {
    return c == '=' || c == '(' || c == ')' || c == ',';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::vector<Token> Tokenize(const std::string& text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) {
        throw Failure("Invalid field: unexpected bytes at the start of the file");
    }
    if (!text.empty() && text.back() != '\n') {
        throw Failure("Invalid field: the last line has no line end");
    }
    std::vector<Token> tokens;
    int line = 1;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (IsBlank(c)) {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n') {
                ++i;
            }
        } else if (IsSeparator(c)) {
            tokens.push_back({std::string(1, c), false, line});
            ++i;
        } else if (c == '"') {
            const std::size_t close = text.find_first_of("\"\n", i + 1);
            if (close == std::string::npos || text[close] != '"') {
                throw Failure("Invalid field: unterminated quotation on line " +
                              std::to_string(line));
            }
            tokens.push_back({text.substr(i + 1, close - i - 1), true, line});
            i = close + 1;
        } else {
            std::size_t end = i;
            while (end < text.size() && !IsBlank(text[end]) && !IsSeparator(text[end]) &&
                   text[end] != '"' && text[end] != '#') {
                ++end;
            }
            tokens.push_back({text.substr(i, end - i), false, line});
            i = end;
        }
    }
    return tokens;
}

using Fields = std::map<std::string, std::vector<std::string>>;

const std::set<std::string>& KnownKeywords() {
    static const std::set<std::string> known = {
        "INPUT_FILENAME",
        "SPECTRAL_SUBSET",
        "SPATIAL_SUBSET_TYPE",
        "SPATIAL_SUBSET_UL_CORNER",
        "SPATIAL_SUBSET_LR_CORNER",
        "OUTPUT_FILENAME",
        "RESAMPLING_TYPE",
        "OUTPUT_PROJECTION_TYPE",
        "OUTPUT_PROJECTION_PARAMETERS",
        "DATUM",
        "OUTPUT_PIXEL_SIZE",
        "UTM_ZONE",
        "ELLIPSOID_CODE",
    };
    return known;
}

Fields ParseParameterFile(const std::string& text) {
    const std::vector<Token> tokens = Tokenize(text);
    Fields fields;
    std::size_t i = 0;
    while (i < tokens.size()) {
        const Token& key = tokens[i];
        const std::string keyword = UpperCase(key.text);
        if (key.quoted || KnownKeywords().count(keyword) == 0) {
            throw Failure("Invalid field: unknown keyword \"" + key.text + "\" on line " +
                          std::to_string(key.line));
        }
        if (i + 1 >= tokens.size() || !tokens[i + 1].is('=')) {
            throw Failure("Invalid field: no \"=\" after " + keyword);
        }
        i += 2;
        std::vector<std::string> values;
        if (i < tokens.size() && tokens[i].is('(')) {
            ++i;
            while (i < tokens.size() && !tokens[i].is(')')) {
                if (!tokens[i].is(',')) {
                    if (!tokens[i].quoted && IsSeparator(tokens[i].text[0])) {
                        throw Failure("Invalid field: stray \"" + tokens[i].text + "\" in " +
                                      keyword);
                    }
                    values.push_back(tokens[i].text);
                }
                ++i;
            }
            if (i >= tokens.size()) {
                throw Failure("Invalid field: no \")\" closes " + keyword);
            }
            ++i;
        } else {
            if (i >= tokens.size() || (!tokens[i].quoted && IsSeparator(tokens[i].text[0]))) {
                throw Failure("Invalid field: no value for " + keyword);
            }
            values.push_back(tokens[i].text);
            ++i;
        }
        fields[keyword] = values;
    }
    return fields;
}

const std::vector<std::string>& Required(const Fields& fields, const std::string& keyword,
                                         std::size_t count) {
    const auto found = fields.find(keyword);
    if (found == fields.end()) {
        throw Failure("missing required field " + keyword);
    }
    if (count != 0 && found->second.size() != count) {
        throw Failure(keyword + " takes " + std::to_string(count) + " values, not " +
                      std::to_string(found->second.size()));
    }
    return found->second;
}

void CheckNumbers(const std::vector<std::string>& values, const std::string& keyword) {
    for (const std::string& value : values) {
        char* end = nullptr;
        std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0') {
            throw Failure(keyword + " holds \"" + value + "\", not a number");
        }
    }
}

void AppendTo(const fs::path& path, const std::string& line) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) {
        throw Failure("cannot open log file " + PathToUtf8(path));
    }
    out << line << "\n";
}

std::string Resample(const std::vector<std::string>& args) {
    std::string parameterFile;
    std::string logFile;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-p" && i + 1 < args.size()) {
            parameterFile = args[++i];
        } else if (args[i] == "-g" && i + 1 < args.size()) {
            logFile = args[++i];
        } else {
            throw Failure("unexpected argument \"" + args[i] + "\"");
        }
    }
    if (parameterFile.empty()) {
        throw Failure("no parameter file (-p)");
    }
    if (!logFile.empty()) {
        AppendTo(PathFromUtf8(logFile), "resample -p " + parameterFile);
    }

    const Fields fields =
        ParseParameterFile(ReadWhole(PathFromUtf8(parameterFile), "parameter file"));
    const std::string input = Required(fields, "INPUT_FILENAME", 1)[0];
    std::string output = Required(fields, "OUTPUT_FILENAME", 1)[0];
    const std::vector<std::string>& subset = Required(fields, "SPECTRAL_SUBSET", 0);
    CheckSubsetLength(subset.size());
    Required(fields, "RESAMPLING_TYPE", 1);
    Required(fields, "OUTPUT_PROJECTION_TYPE", 1);
    CheckNumbers(Required(fields, "OUTPUT_PROJECTION_PARAMETERS", 15),
                 "OUTPUT_PROJECTION_PARAMETERS");
    CheckNumbers(Required(fields, "OUTPUT_PIXEL_SIZE", 1), "OUTPUT_PIXEL_SIZE");
    if (fields.count("SPATIAL_SUBSET_UL_CORNER") + fields.count("SPATIAL_SUBSET_LR_CORNER") != 0) {
        CheckNumbers(Required(fields, "SPATIAL_SUBSET_UL_CORNER", 2), "SPATIAL_SUBSET_UL_CORNER");
        CheckNumbers(Required(fields, "SPATIAL_SUBSET_LR_CORNER", 2), "SPATIAL_SUBSET_LR_CORNER");
    }

    RequireExisting(PathFromFileText(input), "input file");
    // MRT's GeoTIFF writer turns every blank of the output path into an underscore.
    if (EndsWithIgnoringCase(output, ".tif")) {
        for (char& c : output) {
            if (c == ' ') {
                c = '_';
            }
        }
    }
    WriteEmpty(PathFromFileText(output));
    const std::string done = FileTextToUtf8(input) + " -> " + FileTextToUtf8(output);
    if (!logFile.empty()) {
        AppendTo(PathFromUtf8(logFile), "resample done " + done);
    }
    return done;
}

// One mosaic input list line: the whole text between quotation marks, or the text up to the
// first blank.
std::string ListedPath(const std::string& line) {
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        if (close == std::string::npos) {
            throw Failure("unterminated quotation in the input list: " + line);
        }
        return line.substr(1, close - 1);
    }
    return line.substr(0, line.find_first_of(" \t"));
}

std::string Mosaic(const std::vector<std::string>& args) {
    std::string list;
    std::string subset;
    std::string output;
    bool subsetGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-i" && i + 1 < args.size()) {
            list = args[++i];
        } else if (args[i] == "-s" && i + 1 < args.size()) {
            subset = args[++i];
            subsetGiven = true;
        } else if (args[i] == "-o" && i + 1 < args.size()) {
            output = args[++i];
        } else {
            throw Failure("unexpected argument \"" + args[i] + "\"");
        }
    }
    if (list.empty() || output.empty()) {
        throw Failure("needs -i LIST and -o FILE");
    }
    if (subsetGiven) {
        std::istringstream flags(subset);
        std::size_t count = 0;
        for (std::string flag; flags >> flag; ++count) {
            if (flag != "0" && flag != "1") {
                throw Failure("spectral subset holds \"" + flag + "\"");
            }
        }
        CheckSubsetLength(count);
    }

    std::istringstream lines(ReadWhole(PathFromUtf8(list), "input list"));
    std::size_t inputs = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.find_first_not_of(" \t") == std::string::npos) {
            continue;
        }
        RequireExisting(PathFromFileText(ListedPath(line)), "input file");
        ++inputs;
    }
    if (inputs == 0) {
        throw Failure("no input files in " + list);
    }
    WriteEmpty(PathFromUtf8(output));
    return std::to_string(inputs) + " files -> " + output;
}

std::string Clean(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

void Record(const std::string& program, int code, const std::string& message,
            const std::vector<std::string>& args) {
    std::string logPath;
    if (!Environment("STANDIN_LOG", logPath) || logPath.empty()) {
        return;
    }
    std::string mrtData;
    if (!Environment("MRTDATADIR", mrtData)) {
        mrtData = "<unset>";
    }
    std::error_code error;
    std::string line = program + "\t" + std::to_string(code) + "\t" +
                       PathToUtf8(fs::current_path(error)) + "\t" + mrtData + "\t" + Clean(message);
    for (const std::string& arg : args) {
        line += "\t" + arg;
    }
    std::ofstream out(PathFromUtf8(logPath), std::ios::binary | std::ios::app);
    out << line << "\n";
}

} // namespace

int main(int argc, char** argv) {
    const std::string program = STANDIN_PROGRAM;
    const std::vector<std::string> args = Arguments(argc, argv);
    int code = 0;
    std::string message;
    try {
        message = program == "mrtmosaic" ? Mosaic(args) : Resample(args);
        std::cout << program << ": " << message << std::endl;
    } catch (const Failure& e) {
        code = 1;
        message = e.what();
        std::cerr << program << ": " << message << std::endl;
    }
    Record(program, code, message, args);
    return code;
}
