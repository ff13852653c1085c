#include "workflow/GranuleCache.h"

#include "core/target/OutputNames.h"
#include "workflow/GranuleShape.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quarvel {

namespace {

// The first line: the format's name, its version and the reader whose answers it keeps.
const std::string Heading = "quarvel granule cache 1 ";

// A field of a line: '%', tab, line feed and carriage return as %25, %09, %0A, %0D.
std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '%':
            out += "%25";
            break;
        case '\t':
            out += "%09";
            break;
        case '\n':
            out += "%0A";
            break;
        case '\r':
            out += "%0D";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// `text` with its escapes undone into `out`, whose room is reused; false when one is not
// well formed.
bool UnescapeInto(std::string_view text, std::string& out) {
    if (text.find('%') == std::string_view::npos) {
        out.assign(text); // nearly every field
        return true;
    }
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const std::string_view code = text.substr(i + 1, 2);
        if (code == "25") {
            out += '%';
        } else if (code == "09") {
            out += '\t';
        } else if (code == "0A") {
            out += '\n';
        } else if (code == "0D") {
            out += '\r';
        } else {
            return false;
        }
        i += 2;
    }
    return true;
}

template <typename Number> std::optional<Number> NumberOf(const std::string& text) {
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    std::size_t at = text[0] == '-' ? 1 : 0;
    if (at == text.size()) {
        return std::nullopt;
    }
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
    }
    if (at == 1 && !std::is_signed<Number>::value) {
        return std::nullopt;
    }
    // from_chars, not a stream: a stream made for every number of a large cache costs more
    // than the rest of its parse.
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

const char* ReasonName(GranuleError::Reason reason) {
    switch (reason) {
    case GranuleError::Reason::CannotOpen:
        return "cannot-open";
    case GranuleError::Reason::NotHdfEosGrid:
        return "not-hdf-eos-grid";
    case GranuleError::Reason::UnreadableLayer:
        return "unreadable-layer";
    }
    return "cannot-open";
}

std::optional<GranuleError::Reason> ReasonOf(const std::string& name) {
    for (const GranuleError::Reason reason :
         {GranuleError::Reason::CannotOpen, GranuleError::Reason::NotHdfEosGrid,
          GranuleError::Reason::UnreadableLayer}) {
        if (name == ReasonName(reason)) {
            return reason;
        }
    }
    return std::nullopt;
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
    return a.size == b.size && a.modified == b.modified;
}

// A line's fields as they were before they were escaped, the first `count` of `texts`, whose
// room serves line after line.
struct LineFields {
    std::vector<std::string> texts;
    std::size_t count = 0;

    // False when a field is not well escaped.
    bool read(std::string_view line) {
        count = 0;
        for (std::size_t at = 0;;) {
            const std::size_t tab = line.find('\t', at);
            if (texts.size() == count) {
                texts.emplace_back();
            }
            if (!UnescapeInto(line.substr(at, tab == std::string_view::npos ? tab : tab - at),
                              texts[count])) {
                return false;
            }
            ++count;
            if (tab == std::string_view::npos) {
                return true;
            }
            at = tab + 1;
        }
    }
};

// A "granule" or "error" line into `entries`: the entry made, or none for a line that is
// not well formed or a path kept twice. A granule's metadata is left to its lines that follow.
CachedRead* AddEntry(const std::vector<std::string>& fields, GranuleCacheEntries& entries) {
    const auto size = NumberOf<std::uint64_t>(fields[2]);
    const auto modified = NumberOf<std::int64_t>(fields[3]);
    if (!size || !modified) {
        return nullptr;
    }
    CachedRead read;
    read.stamp = {*size, *modified};
    if (fields[0] == "error") {
        const std::optional<GranuleError::Reason> reason = ReasonOf(fields[4]);
        if (!reason) {
            return nullptr;
        }
        read.reason = *reason;
        read.detail = fields[5];
    }
    // The cache is written in the order of its paths, so each goes at the end.
    const std::size_t before = entries.size();
    CachedRead& stored = entries.emplace_hint(entries.end(), fields[1], std::move(read))->second;
    return entries.size() != before ? &stored : nullptr; // a path kept twice is damage
}

// The metadata of the granule whose grid and layer lines are being read, in room kept from
// granule to granule. A granule's metadata equal to the one before's shares it: the granules of
// a folder are mostly of one product and tile shape, and are kept once, not a copy each.
class MetadataLines {
public:
    // Whether grid and layer lines have a granule to go to.
    bool open() const { return granule_ != nullptr; }

    void begin(CachedRead& granule, const std::string& product) {
        finish();
        granule_ = &granule;
        grids_ = 0;
        layers_ = 0;
        // While the lines are those of the granule before, nothing is kept but their count.
        same_ = last_ && last_->product == product;
        scratch_.product = product;
    }

    void grid(const std::string& name) {
        if (same_ && grids_ < last_->grids.size() && last_->grids[grids_] == name) {
            ++grids_;
            return;
        }
        differ();
        if (grids_ == scratch_.grids.size()) {
            scratch_.grids.emplace_back();
        }
        scratch_.grids[grids_++] = name;
    }

    // False when a number is not one.
    bool layer(const std::vector<std::string>& fields) {
        const auto columns = NumberOf<std::size_t>(fields[4]);
        const auto rows = NumberOf<std::size_t>(fields[5]);
        if (!columns || !rows) {
            return false;
        }
        if (same_ && layers_ < last_->layers.size()) {
            const Layer& before = last_->layers[layers_];
            if (before.name == fields[1] && before.grid == fields[2] &&
                before.dataType == fields[3] && before.columns == *columns &&
                before.rows == *rows) {
                ++layers_;
                return true;
            }
        }
        differ();
        if (layers_ == scratch_.layers.size()) {
            scratch_.layers.emplace_back();
        }
        Layer& layer = scratch_.layers[layers_++];
        layer.name = fields[1];
        layer.grid = fields[2];
        layer.dataType = fields[3];
        layer.columns = *columns;
        layer.rows = *rows;
        return true;
    }

    // Gives the granule begun its metadata.
    void finish() {
        if (granule_ == nullptr) {
            return;
        }
        if (!same_ || grids_ != last_->grids.size() || layers_ != last_->layers.size()) {
            differ();
            scratch_.grids.resize(grids_);
            scratch_.layers.resize(layers_);
            last_ = std::make_shared<const GranuleInfo>(scratch_);
        }
        granule_->info = last_;
        granule_ = nullptr;
    }

private:
    CachedRead* granule_ = nullptr;
    GranuleInfo scratch_;
    std::size_t grids_ = 0;
    std::size_t layers_ = 0;
    bool same_ = false;
    std::shared_ptr<const GranuleInfo> last_;

    // The lines read so far, which were the granule before's, into the room kept.
    void differ() {
        if (!same_) {
            return;
        }
        same_ = false;
        scratch_.grids.assign(last_->grids.begin(), last_->grids.begin() + grids_);
        scratch_.layers.assign(last_->layers.begin(), last_->layers.begin() + layers_);
    }
};

} // namespace

namespace {

// The cache's text into `out`, piece by piece: GranuleCacheText counts the pieces' length
// first and makes the text at it, not grown and copied on the way (a run over 100 000
// granules writes ten megabytes).
template <typename Out>
void WriteCache(Out& out, const std::string& readerName, const GranuleCacheEntries& entries) {
    out(Heading);
    out(Escaped(readerName));
    out("\n");
    for (const auto& [path, read] : entries) {
        out(read.info ? "granule\t" : "error\t");
        out(Escaped(path));
        out("\t" + std::to_string(read.stamp.size) + "\t" + std::to_string(read.stamp.modified) +
            "\t");
        if (!read.info) {
            out(ReasonName(read.reason));
            out("\t");
            out(Escaped(read.detail));
            out("\n");
            continue;
        }
        out(Escaped(read.info->product));
        out("\n");
        for (const std::string& grid : read.info->grids) {
            out("grid\t");
            out(Escaped(grid));
            out("\n");
        }
        for (const Layer& layer : read.info->layers) {
            out("layer\t" + Escaped(layer.name) + "\t" + Escaped(layer.grid) + "\t" +
                Escaped(layer.dataType) + "\t" + std::to_string(layer.columns) + "\t" +
                std::to_string(layer.rows) + "\n");
        }
    }
    out("end\t" + std::to_string(entries.size()) + "\n");
}

} // namespace

std::string GranuleCacheText(const std::string& readerName, const GranuleCacheEntries& entries) {
    std::size_t size = 0;
    auto count = [&size](std::string_view piece) { size += piece.size(); };
    WriteCache(count, readerName, entries);
    std::string text;
    text.reserve(size);
    auto append = [&text](std::string_view piece) { text += piece; };
    WriteCache(append, readerName, entries);
    return text;
}

std::optional<GranuleCacheEntries> ParseGranuleCache(const std::string& readerName,
                                                     const std::string& text) {
    const std::string_view all(text);
    std::size_t at = all.find('\n');
    if (all.substr(0, at) != Heading + Escaped(readerName) || at == std::string_view::npos) {
        return std::nullopt;
    }
    ++at;
    GranuleCacheEntries entries;
    MetadataLines metadata;
    bool ended = false;
    LineFields line;
    while (at < all.size()) {
        const std::size_t end = all.find('\n', at);
        const std::string_view text =
            all.substr(at, end == std::string_view::npos ? end : end - at);
        at = end == std::string_view::npos ? all.size() : end + 1;
        if (ended || !line.read(text)) {
            return std::nullopt;
        }
        const std::vector<std::string>& fields = line.texts;
        const std::size_t count = line.count;
        const std::string& kind = fields[0];
        if ((kind == "granule" && count == 5) || (kind == "error" && count == 6)) {
            metadata.finish();
            CachedRead* entry = AddEntry(fields, entries);
            if (entry == nullptr) {
                return std::nullopt;
            }
            if (kind == "granule") {
                metadata.begin(*entry, fields[4]);
            }
        } else if (kind == "grid" && count == 2 && metadata.open()) {
            metadata.grid(fields[1]);
        } else if (kind == "layer" && count == 6 && metadata.open()) {
            if (!metadata.layer(fields)) {
                return std::nullopt;
            }
        } else if (kind == "end" && count == 2) {
            metadata.finish();
            const auto number = NumberOf<std::size_t>(fields[1]);
            if (!number || *number != entries.size()) {
                return std::nullopt;
            }
            ended = true;
        } else {
            return std::nullopt;
        }
    }
    // A cache cut short has no end line.
    if (!ended) {
        return std::nullopt;
    }
    return entries;
}

CachingGranuleReader::CachingGranuleReader(const GranuleReader& inner, const FileSystem& fs,
                                           const std::string& sourceFolder, std::string readerName,
                                           const std::string& separator)
    : inner_(inner), fs_(fs), readerName_(std::move(readerName)) {
    if (sourceFolder.empty()) {
        return;
    }
    const char last = sourceFolder.back();
    recordsFolder_ = sourceFolder + (last == '/' || last == '\\' ? "" : separator) + RunFolderName;
    cachePath_ = recordsFolder_ + separator + GranuleCacheName;
    usable_ = true;
}

void CachingGranuleReader::load() const {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    if (!usable_) {
        return;
    }
    try {
        // The records folder is refused elsewhere when it is a link; it is never followed.
        if (fs_.isSymbolicLink(recordsFolder_) || fs_.isSymbolicLink(cachePath_)) {
            return;
        }
        const std::optional<std::string> text = fs_.read(cachePath_);
        if (!text) {
            return;
        }
        if (std::optional<GranuleCacheEntries> entries = ParseGranuleCache(readerName_, *text)) {
            before_ = std::move(*entries);
            loadedIntact_ = true;
        }
    } catch (const std::exception&) {
        // An unreadable cache is as good as none.
    }
}

GranuleInfo CachingGranuleReader::read(const std::string& path) const {
    GranuleAnswer answered = answer(path);
    if (!answered.info) {
        throw GranuleError(answered.reason, path, answered.detail);
    }
    return *answered.info;
}

GranuleAnswer CachingGranuleReader::answer(const std::string& path) const {
    std::optional<FileStamp> stamp;
    try {
        stamp = fs_.stamp(path);
    } catch (const std::exception&) {
    }
    if (stamp) {
        const std::lock_guard<std::mutex> lock(mutex_);
        load();
        auto known = now_.find(path);
        if (known == now_.end() || !SameStamp(known->second.stamp, *stamp)) {
            // An entry of the cache on the disk moves into this run's, never copied: a run
            // over a large tree would hold every entry twice.
            const auto earlier = before_.find(path);
            if (earlier != before_.end() && SameStamp(earlier->second.stamp, *stamp)) {
                if (known != now_.end()) {
                    now_.erase(known);
                }
                known = now_.insert(before_.extract(earlier)).position;
            } else {
                known = now_.end();
            }
        }
        if (known != now_.end()) {
            return known->second;
        }
    }
    CachedRead read;
    read.stamp = stamp.value_or(FileStamp{});
    const std::optional<std::string> shape =
        stamp ? GranuleShape(fs_, path, stamp->size) : std::nullopt;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (shape) {
            const auto known = shapes_.find(*shape);
            if (known != shapes_.end()) {
                ++sharedReads_;
                read.info = known->second;
                now_.insert_or_assign(path, read);
                changed_ = true;
                return read;
            }
        }
        ++innerReads_;
    }
    static_cast<GranuleAnswer&>(read) = inner_.answer(path);
    if (stamp) {
        const std::lock_guard<std::mutex> lock(mutex_);
        now_.insert_or_assign(path, read);
        changed_ = true;
        if (shape && read.info) {
            shapes_.emplace(*shape, read.info);
        }
    }
    return read;
}

void CachingGranuleReader::save(FileSystem& fs) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    load();
    // What the disk holds is this run's entries when each came from it and none is left.
    if (!usable_ || (loadedIntact_ && !changed_ && before_.empty())) {
        return;
    }
    try {
        if (fs.isSymbolicLink(recordsFolder_) || fs.isSymbolicLink(cachePath_)) {
            return;
        }
        fs.makeFolder(recordsFolder_);
        const std::string temporary = cachePath_ + ".tmp";
        fs.write(temporary, GranuleCacheText(readerName_, now_), WriteMode::Create,
                 TextEncoding::Bytes);
        fs.rename(temporary, cachePath_);
        before_.clear();
        changed_ = false;
        loadedIntact_ = true;
    } catch (const std::exception&) {
        // The next run that holds the folder writes it again.
    }
}

std::size_t CachingGranuleReader::sharedReads() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return sharedReads_;
}

std::size_t CachingGranuleReader::innerReads() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return innerReads_;
}

} // namespace quarvel
