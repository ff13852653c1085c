#pragma once

#include "RecordingFileSystem.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace quarvel::bench {

// The file-system floor of a run: the files the run writes, with the same bytes, in the same
// order and with the same opens as the run's disk makes them (never following a link, never
// waiting on a pipe, then making sure of a regular file and, for a create, emptying one that
// holds bytes), each one open/fstat/write/close on a path converted once beforehand, and the
// run's renames and removals. Nothing else: no text building, no other checks, and no listing
// unless asked for.
class FloorReplay {
public:
    explicit FloorReplay(const std::vector<RecordedCall>& calls);

    // With `listFolders`, every folder the run listed is also read, entry by entry, with
    // opendir/readdir/closedir at the point where the run listed it. Throws
    // std::runtime_error naming the file when a call fails.
    void Run(bool listFolders) const;

    // Unlinks every file the run creates, so that the next run creates them again.
    void RemoveCreatedFiles() const;

    // The first created file whose bytes on disk differ from what the run leaves in it, or
    // the empty text when all match.
    std::string FirstDifferingFile() const;

    std::size_t filesCreated() const { return created_.size(); }

private:
    struct Call {
        RecordedCall::Kind kind;
        std::string path;
        std::string text; // what a write writes; the native path renamed from, for a rename
        int flags;
        bool create;
    };

    std::vector<Call> calls_;
    std::vector<std::string> created_;            // native paths the run leaves, in creation order
    std::map<std::string, std::string> expected_; // what the run leaves in each of them
};

} // namespace quarvel::bench
