#pragma once

#include "core/text/Text.h"

#include <stdexcept>
#include <string>

namespace quarvel {

// The one failure a run reports: what went wrong, and the path or value it concerns, so that
// the window and the command line show the same message. Control characters of the subject
// are shown escaped, so that a name cannot play tricks on the terminal that shows it.
class BatchError : public std::runtime_error {
public:
    BatchError(const std::string& what, const std::string& subject, const std::string& note = "")
        : std::runtime_error(Message(what, subject, note)), what_(what), subject_(subject),
          note_(note) {}

    const std::string& problem() const { return what_; }
    const std::string& subject() const { return subject_; }
    // What the failure left behind, when the run says so.
    const std::string& note() const { return note_; }

    // The same failure with `note` added after the message.
    BatchError withNote(const std::string& note) const { return BatchError(what_, subject_, note); }

    // `text` with every control character written as \t, \n, \r or \xHH (a C1 character as
    // its two bytes, \xC2\xHH).
    static std::string Escaped(const std::string& text) {
        static const char* const digits = "0123456789ABCDEF";
        std::string out;
        out.reserve(text.size());
        // A C1 control character (U+0080 to U+009F) is two bytes in UTF-8, both escaped.
        bool c1 = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            const auto byte = static_cast<unsigned char>(c);
            const bool c1Start = IsC1ControlAt(text, i);
            const bool escaped = c1Start || c1;
            c1 = c1Start;
            if (c == '\t') {
                out += "\\t";
            } else if (c == '\n') {
                out += "\\n";
            } else if (c == '\r') {
                out += "\\r";
            } else if (byte < 0x20 || byte == 0x7F || escaped) {
                out += "\\x";
                out += digits[byte >> 4];
                out += digits[byte & 0x0F];
            } else {
                out += c;
            }
        }
        return out;
    }

private:
    static std::string Message(const std::string& what, const std::string& subject,
                               const std::string& note) {
        std::string message = what + ": \"" + Escaped(subject) + "\"";
        if (!note.empty()) {
            message += ". " + note;
        }
        return message;
    }

    std::string what_;
    std::string subject_;
    std::string note_;
};

} // namespace quarvel
