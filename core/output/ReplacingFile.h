#pragma once

#include "core/disk/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarvel {

// What a file written in place of another is called while it is written, beside it.
inline constexpr const char* TemporarySuffix = ".partial";

// A file written under its temporary name and put in the place of `path` in one step, so
// that a failed write never leaves a file that looks complete nor destroys an earlier one.
// A large text is written as it is made, in pieces of about a mebibyte, rather than held
// whole. Until commit, the temporary file is removed when the object goes (a write failed).
// Where the file system shows the bytes of the file at `path` (FileSystem::readBytes), a text
// equal to them leaves that file as it is, its modification too: the text is compared piece
// by piece as it comes, and the temporary file is begun only at the first piece that differs,
// with the equal bytes before it copied from the file it replaces.
class ReplacingFile {
public:
    // What may stand at `path`: for a file the user starts or reads (a script, the cluster's
    // files) only a regular file, and the commit refuses a link, a folder or a pipe there
    // (FileSystem::replace); for the program's own files anything, a link itself replaced.
    enum class Target { UserFile, OwnFile };

    struct Options {
        TextEncoding encoding = TextEncoding::System;
        bool executable = false;
        Target target = Target::UserFile;
        // Whether the text comes in pieces (written() after each part) rather than whole.
        bool inPieces = false;
    };

    ReplacingFile(FileSystem& fs, std::string path, Options options);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The piece being made: append to it, then call written().
    std::string& piece() { return piece_; }
    // Writes the piece out once it holds about a mebibyte.
    void written();
    // Writes what is left, makes the file executable when asked, and puts it in place.
    void commit();

    const std::string& temporaryPath() const { return temporary_; }

    // `text` written whole in place of `path`.
    static void Write(FileSystem& fs, const std::string& path, const std::string& text,
                      Options options);

private:
    void flush(const std::string& piece);
    // Begins the temporary file with the first `matched_` bytes of the file at `path_`, which
    // the text so far equals.
    void copyMatched();

    FileSystem& fs_;
    std::string path_;
    std::string temporary_;
    Options options_;
    std::string piece_;
    bool started_ = false;
    bool committed_ = false;
    // Whether every byte so far equals the file at `path_`, and how many that is.
    bool same_ = true;
    std::uint64_t matched_ = 0;
};

} // namespace quarvel
