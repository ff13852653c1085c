#pragma once

// How MRT 4.1 reads the two texts Quarvel writes for it: the parameter file of resample and
// the input list of mrtmosaic. Pure text in, values out; nothing here touches the disk.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace standin {

// MRT's exit codes, as measured.
enum ExitCode : int {
    ExitNoDataDir = 1,
    ExitUsage = 2, // the stand-ins' own: MRT's reply to a bad command line was not measured
    ExitInvalidField = 11,
    ExitCannotOpenOutput = 16,
    ExitCannotOpenInput = 18,
    ExitUndefinedVariable = 19,
    ExitBadInputExtension = 25,
    ExitBadOutputExtension = 26,
    ExitBadInputName = 29,
    // A datum and the ellipsoid's axes both given, or neither, where the projection needs one
    // of them.
    ExitNeitherDatumNorAxes = 35,
    ExitDatumAndAxes = 62,
};

class Failure : public std::runtime_error {
public:
    Failure(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Looks an environment variable up, its value in the code page of the text being read.
using VariableLookup = std::function<bool(const std::string& name, std::string& value)>;

// Keyword (upper case) -> its values: one for a plain field, the list between the brackets
// for a list field.
using ParameterFields = std::map<std::string, std::vector<std::string>>;

ParameterFields ReadParameterFile(const std::string& text, const VariableLookup& lookup);

// The file names of a mosaic input list, each as MRT turns it into a path.
std::vector<std::string> ReadMosaicList(const std::string& text, const VariableLookup& lookup);

// Replaces every "$(NAME)" by the variable's value; an undefined one is fatal.
std::string ExpandVariables(const std::string& text, const VariableLookup& lookup);

// MRT takes any name holding a ':' for a Windows path and turns '/' into '\'; any other name
// gets '\' turned into '/'.
std::string AsMrtPath(std::string text);

std::string AsciiUpper(std::string text);
bool EndsWithIgnoringCase(const std::string& text, const std::string& end);

} // namespace standin
