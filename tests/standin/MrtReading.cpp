/*
 * Turns the text of an MRT parameter file into values by keyword, and the text of a mosaic list
 * into file names. Parameter text is first rewritten line by line so that signs such as "=" stand
 * alone as words, and a cursor then walks the result as one stream; the value reader depends on
 * that spacing. A mosaic list skips the rewriting and is split directly. Variables are resolved
 * through the caller's lookup, and bad input ends the reading with a Failure that carries an exit
 * code.
 */
#include "MrtReading.h"

#include <cstddef>
#include <set>

namespace standin {

namespace {

const std::string InputKeyword = "INPUT_FILENAME";
const std::string OutputKeyword = "OUTPUT_FILENAME";

// Keywords whose values stand in parentheses. They are stored in upper case, so a keyword has to
// pass through AsciiUpper before it is looked up here or in IsKnownKeyword.
const std::set<std::string>& ListKeywords() {
    static const std::set<std::string> lists = {
        "SPECTRAL_SUBSET",
        "SPATIAL_SUBSET_UL_CORNER",
        "SPATIAL_SUBSET_LR_CORNER",
        "OUTPUT_PROJECTION_PARAMETERS",
    };
    return lists;
}

bool IsKnownKeyword(const std::string& keyword) {
    static const std::set<std::string> plain = {
        InputKeyword,
        OutputKeyword,
        "SPATIAL_SUBSET_TYPE",
        "RESAMPLING_TYPE",
        "OUTPUT_PROJECTION_TYPE",
        "DATUM",
        "OUTPUT_PIXEL_SIZE",
        "UTM_ZONE",
        "ELLIPSOID_CODE",
    };
    return plain.count(keyword) != 0 || ListKeywords().count(keyword) != 0;
}

// A fixed set of ASCII characters: unlike isspace, the result does not depend on the locale or on
// whether char is signed.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string Spaced(const std::string& text, char c) {
    std::string out;
    out.reserve(text.size());
    for (const char at : text) {
        if (at == c) {
            out += ' ';
            out += c;
            out += ' ';
        } else {
            out += at;
        }
    }
    return out;
}

std::string FirstWord(const std::string& line) {
    std::size_t begin = 0;
    while (begin < line.size() && IsBlank(line[begin])) {
        ++begin;
    }
    std::size_t end = begin;
    while (end < line.size() && !IsBlank(line[end])) {
        ++end;
    }
    return line.substr(begin, end - begin);
}

// One line as MRT rewrites it before reading any value from it.
std::string RewriteLine(std::string line) {
    // The cut applies inside quotes too, and without a "#" the whole line stays. Coming first, it
    // keeps a colon in a remark from affecting the path conversion below.
    line = line.substr(0, line.find('#'));
    for (char& c : line) {
        if (c == ',' || c == '\r') {
            c = ' ';
        }
    }
    // This must come before FirstWord, or "DATUM=5" would be taken as one word and the keyword
    // would not be recognized.
    line = Spaced(line, '=');
    const std::string keyword = AsciiUpper(FirstWord(line));
    // An input line keeps its parentheses, so $(NAME) survives for ExpandVariables. Other lines,
    // the output name's included, lose what follows the first ")": OUTPUT_FILENAME = a(1).tif ends
    // as "a ( 1 )", and the unquoted name read from it is "a".
    if (keyword != InputKeyword) {
        line = Spaced(Spaced(line, '('), ')');
        const std::size_t close = line.find(')');
        if (close != std::string::npos) {
            line.erase(close + 1);
        }
    }
    if (keyword == InputKeyword || keyword == OutputKeyword) {
        line = AsMrtPath(line);
    }
    return line;
}

// Walks the rewritten text word by word; a file name may also be read up to its quote.
class Cursor {
public:
    // Only a reference is kept, so the text must outlive the cursor.
    explicit Cursor(const std::string& text) : text_(text) {}

    bool atEnd() {
        skipBlanks();
        return at_ >= text_.size();
    }

    // An empty result means the end of the text, which ReadValues uses to detect a missing value
    // or ")".
    std::string word() {
        skipBlanks();
        const std::size_t begin = at_;
        while (at_ < text_.size() && !IsBlank(text_[at_])) {
            ++at_;
        }
        return text_.substr(begin, at_ - begin);
    }

    std::string peekWord() {
        const std::size_t saved = at_;
        std::string next = word();
        at_ = saved;
        return next;
    }

    // A quoted name runs to the closing quote on its line, blanks just inside it trimmed;
    // an unquoted one ends at the first blank. False when the quote is never closed.
    bool fileName(std::string& name) {
        skipBlanks();
        if (at_ >= text_.size() || text_[at_] != '"') {
            name = word();
            return true;
        }
        // Searching for the newline as well keeps a name from running on to a quote on a later
        // line.
        const std::size_t close = text_.find_first_of("\"\n", at_ + 1);
        if (close == std::string::npos || text_[close] != '"') {
            at_ = close == std::string::npos ? text_.size() : close;
            return false;
        }
        std::size_t begin = at_ + 1;
        std::size_t end = close;
        while (begin < end && IsBlank(text_[begin])) {
            ++begin;
        }
        while (end > begin && IsBlank(text_[end - 1])) {
            --end;
        }
        name = text_.substr(begin, end - begin);
        at_ = close + 1;
        return true;
    }

private:
    void skipBlanks() {
        while (at_ < text_.size() && IsBlank(text_[at_])) {
            ++at_;
        }
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

// Expects the cursor just after the "=". The keyword decides the form read: a file name, a list in
// parentheses or a single word.
std::vector<std::string> ReadValues(Cursor& cursor, const std::string& keyword,
                                    const VariableLookup& lookup) {
    if (keyword == InputKeyword || keyword == OutputKeyword) {
        const int code = keyword == InputKeyword ? ExitBadInputName : ExitBadOutputExtension;
        std::string name;
        if (!cursor.fileName(name)) {
            throw Failure(code, keyword + ": the quotation mark is never closed");
        }
        if (name.empty()) {
            throw Failure(code, keyword + " has no value");
        }
        return {ExpandVariables(name, lookup)};
    }
    if (ListKeywords().count(keyword) != 0) {
        if (cursor.word() != "(") {
            throw Failure(ExitInvalidField, keyword + ": no \"(\" opens its values");
        }
        std::vector<std::string> values;
        // The check for an empty word also ends the loop, since at the end of the text word()
        // returns nothing but empty strings. A list may span lines, and "( )" gives no values.
        for (std::string value = cursor.word(); value != ")"; value = cursor.word()) {
            if (value.empty()) {
                throw Failure(ExitInvalidField, keyword + ": no \")\" closes its values");
            }
            values.push_back(value);
        }
        return values;
    }
    const std::string value = cursor.word();
    if (value.empty() || value == "=") {
        throw Failure(ExitInvalidField, keyword + " has no value");
    }
    return {value};
}

} // namespace

std::string AsciiUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// The size check comes first because the subtraction would wrap around for a text shorter than the
// ending.
bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           AsciiUpper(text.substr(text.size() - end.size())) == AsciiUpper(end);
}

// A colon anywhere in the text selects backslashes: "C:/in/a.hdf" becomes "C:\in\a.hdf", while
// "in\a.hdf" becomes "in/a.hdf".
std::string AsMrtPath(std::string text) {
    const bool windows = text.find(':') != std::string::npos;
    for (char& c : text) {
        if (windows && c == '/') {
            c = '\\';
        } else if (!windows && c == '\\') {
            c = '/';
        }
    }
    return text;
}

// With IN set to /data, "$(IN)/a.hdf" gives "/data/a.hdf". Inserted values are not searched again,
// so a "$(" inside one stays as it is, as does one without a closing ")".
std::string ExpandVariables(const std::string& text, const VariableLookup& lookup) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t open = text.find("$(", at); open != std::string::npos;
         open = text.find("$(", at)) {
        const std::size_t close = text.find(')', open + 2);
        if (close == std::string::npos) {
            break;
        }
        const std::string name = text.substr(open + 2, close - open - 2);
        std::string value;
        if (!lookup(name, value)) {
            throw Failure(ExitUndefinedVariable, "environment variable " + name + " is not set");
        }
        out += text.substr(at, open - at) + value;
        at = close + 1;
    }
    return out + text.substr(at);
}

// MRT rewrites each line, then reads the whole text: a known keyword followed by "=" starts a
// field, an unknown one followed by "=" is fatal, and any other word is passed over (which is
// how a broken name leaves its pieces behind without complaint).
ParameterFields ReadParameterFile(const std::string& text, const VariableLookup& lookup) {
    std::string rewritten;
    std::size_t begin = 0;
    // A line counts once its newline is found; text after the last newline is not added.
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', begin)) {
        rewritten += RewriteLine(text.substr(begin, end - begin)) + "\n";
        begin = end + 1;
    }

    ParameterFields fields;
    Cursor cursor(rewritten);
    while (!cursor.atEnd()) {
        const std::string word = cursor.word();
        // For an unquoted INPUT_FILENAME = /my data/a.hdf the value is "/my", and "data/a.hdf" is
        // then passed over here.
        if (cursor.peekWord() != "=") {
            continue;
        }
        cursor.word();
        const std::string keyword = AsciiUpper(word);
        if (!IsKnownKeyword(keyword)) {
            throw Failure(ExitInvalidField, "unknown field \"" + word + "\"");
        }
        std::vector<std::string> values = ReadValues(cursor, keyword, lookup);
        // A repeated field is still read and checked, so a malformed repeat fails although its
        // values would be dropped.
        fields.emplace(keyword, std::move(values)); // the first one wins
    }
    return fields;
}

std::vector<std::string> ReadMosaicList(const std::string& text, const VariableLookup& lookup) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && IsBlank(text[at])) {
            ++at;
        }
        if (at >= text.size()) {
            break;
        }
        std::string name;
        // Unlike in a parameter file, a quoted name may span lines and keeps the blanks just
        // inside its quotes.
        if (text[at] == '"') {
            const std::size_t close = text.find('"', at + 1);
            if (close == std::string::npos) {
                throw Failure(ExitCannotOpenInput,
                              "the input list's quotation mark is never closed");
            }
            name = text.substr(at + 1, close - at - 1);
            at = close + 1;
        } else {
            const std::size_t begin = at;
            while (at < text.size() && !IsBlank(text[at])) {
                ++at;
            }
            name = text.substr(begin, at - begin);
        }
        // Variables are expanded before the slashes are converted, so a colon in a value counts:
        // with DIR set to C:\in, "$(DIR)/a.hdf" becomes "C:\in\a.hdf". In a parameter file the
        // conversion comes first and the value's slashes stay untouched.
        names.push_back(AsMrtPath(ExpandVariables(name, lookup)));
    }
    return names;
}

} // namespace standin
