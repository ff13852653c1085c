#include "core/output/ReplacingFile.h"

#include <utility>

namespace quarvel {

namespace {

constexpr std::size_t PieceSize = std::size_t{1} << 20;

} // namespace

ReplacingFile::ReplacingFile(FileSystem& fs, std::string path, Options options)
    : fs_(fs), path_(std::move(path)), temporary_(path_ + TemporarySuffix), options_(options) {
    if (options_.inPieces) {
        // Room for a piece and the part that ends it, taken once: a text that grows by
        // doubling frees ever larger blocks, which makes the allocator sweep its small ones.
        piece_.reserve(2 * PieceSize);
    }
}

ReplacingFile::~ReplacingFile() {
    if (committed_) {
        return;
    }
    try {
        fs_.remove(temporary_);
    } catch (...) {
        // The failure that ends the write is the one to tell.
    }
}

void ReplacingFile::flush() {
    fs_.write(temporary_, piece_, started_ ? WriteMode::Append : WriteMode::Create,
              options_.encoding);
    started_ = true;
    piece_.clear();
}

void ReplacingFile::written() {
    if (piece_.size() >= PieceSize) {
        flush();
    }
}

void ReplacingFile::commit() {
    if (!started_ || !piece_.empty()) {
        flush();
    }
    if (options_.executable) {
        fs_.makeExecutable(temporary_);
    }
    if (options_.target == Target::UserFile) {
        fs_.replace(temporary_, path_);
    } else {
        fs_.rename(temporary_, path_);
    }
    committed_ = true;
}

void ReplacingFile::Write(FileSystem& fs, const std::string& path, const std::string& text,
                          Options options) {
    ReplacingFile file(fs, path, options);
    // Written as it is given, not copied into a piece.
    fs.write(file.temporary_, text, WriteMode::Create, options.encoding);
    file.started_ = true;
    file.commit();
}

} // namespace quarvel
