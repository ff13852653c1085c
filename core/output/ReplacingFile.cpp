#include "core/output/ReplacingFile.h"

#include "core/BatchError.h"

#include <algorithm>
#include <optional>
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

void ReplacingFile::copyMatched() {
    same_ = false;
    for (std::uint64_t copied = 0; copied < matched_;) {
        const std::size_t size =
            static_cast<std::size_t>(std::min<std::uint64_t>(matched_ - copied, PieceSize));
        const std::optional<std::string> bytes = fs_.readBytes(path_, copied, size);
        if (!bytes || bytes->size() != size) {
            throw BatchError("The file changed while the run wrote it again", path_);
        }
        fs_.write(temporary_, *bytes, started_ ? WriteMode::Append : WriteMode::Create,
                  TextEncoding::Bytes);
        started_ = true;
        copied += size;
    }
}

void ReplacingFile::flush(const std::string& piece) {
    if (same_) {
        const std::optional<std::string> bytes = fs_.readBytes(path_, matched_, piece.size());
        if (bytes && *bytes == piece) {
            matched_ += piece.size();
            return;
        }
        copyMatched();
    }
    fs_.write(temporary_, piece, started_ ? WriteMode::Append : WriteMode::Create,
              options_.encoding);
    started_ = true;
}

void ReplacingFile::written() {
    if (piece_.size() >= PieceSize) {
        flush(piece_);
        piece_.clear();
    }
}

void ReplacingFile::commit() {
    if (!piece_.empty()) {
        flush(piece_);
        piece_.clear();
    }
    if (same_) {
        // Equal so far: the same file when nothing follows in it.
        const std::optional<std::string> rest = fs_.readBytes(path_, matched_, 1);
        if (rest && rest->empty()) {
            if (options_.executable) {
                fs_.makeExecutable(path_);
            }
            committed_ = true;
            return;
        }
        copyMatched();
    }
    if (!started_) {
        fs_.write(temporary_, std::string(), WriteMode::Create, options_.encoding);
        started_ = true;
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
    // Compared and written as it is given, not copied into a piece.
    file.flush(text);
    file.commit();
}

} // namespace quarvel
