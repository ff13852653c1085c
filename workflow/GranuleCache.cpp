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

bool SameEntries(const GranuleCacheEntries& a, const GranuleCacheEntries& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        const CachedRead& x = i->second;
        const CachedRead& y = j->second;
        if (i->first != j->first || !SameStamp(x.stamp, y.stamp) ||
            x.info.has_value() != y.info.has_value()) {
            return false;
        }
        if (x.info ? (x.info->product != y.info->product || x.info->grids != y.info->grids ||
                      x.info->layers != y.info->layers)
                   : (x.reason != y.reason || x.detail != y.detail)) {
            return false;
        }
    }
    return true;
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

// A "granule" or "error" line into `entries`, `granule` then the entry its "grid" and "layer"
// lines fill (none after an error); false for a line that is not well formed or a path kept
// twice.
bool AddEntry(const std::vector<std::string>& fields, GranuleCacheEntries& entries,
              CachedRead*& granule) {
    const std::string& kind = fields[0];
    const auto size = NumberOf<std::uint64_t>(fields[2]);
    const auto modified = NumberOf<std::int64_t>(fields[3]);
    if (!size || !modified) {
        return false;
    }
    CachedRead read;
    read.stamp = {*size, *modified};
    if (kind == "granule") {
        read.info = GranuleInfo{};
        read.info->product = fields[4];
    } else {
        const std::optional<GranuleError::Reason> reason = ReasonOf(fields[4]);
        if (!reason) {
            return false;
        }
        read.reason = *reason;
        read.detail = fields[5];
    }
    // The cache is written in the order of its paths, so each goes at the end.
    const std::size_t before = entries.size();
    CachedRead& stored = entries.emplace_hint(entries.end(), fields[1], std::move(read))->second;
    granule = stored.info ? &stored : nullptr;
    return entries.size() != before; // a path kept twice is damage
}

bool AddLayer(const std::vector<std::string>& fields, CachedRead& granule) {
    const auto columns = NumberOf<std::size_t>(fields[4]);
    const auto rows = NumberOf<std::size_t>(fields[5]);
    if (!columns || !rows) {
        return false;
    }
    granule.info->layers.push_back({fields[1], fields[2], fields[3], *columns, *rows});
    return true;
}

} // namespace

std::string GranuleCacheText(const std::string& readerName, const GranuleCacheEntries& entries) {
    std::string text = Heading + Escaped(readerName) + "\n";
    for (const auto& [path, read] : entries) {
        const std::string stamp =
            std::to_string(read.stamp.size) + "\t" + std::to_string(read.stamp.modified);
        if (!read.info) {
            text += "error\t" + Escaped(path) + "\t" + stamp + "\t" + ReasonName(read.reason) +
                    "\t" + Escaped(read.detail) + "\n";
            continue;
        }
        text +=
            "granule\t" + Escaped(path) + "\t" + stamp + "\t" + Escaped(read.info->product) + "\n";
        for (const std::string& grid : read.info->grids) {
            text += "grid\t" + Escaped(grid) + "\n";
        }
        for (const Layer& layer : read.info->layers) {
            text += "layer\t" + Escaped(layer.name) + "\t" + Escaped(layer.grid) + "\t" +
                    Escaped(layer.dataType) + "\t" + std::to_string(layer.columns) + "\t" +
                    std::to_string(layer.rows) + "\n";
        }
    }
    text += "end\t" + std::to_string(entries.size()) + "\n";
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
    CachedRead* granule = nullptr;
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
            if (!AddEntry(fields, entries, granule)) {
                return std::nullopt;
            }
        } else if (kind == "grid" && count == 2 && granule != nullptr) {
            granule->info->grids.push_back(fields[1]);
        } else if (kind == "layer" && count == 6 && granule != nullptr) {
            if (!AddLayer(fields, *granule)) {
                return std::nullopt;
            }
        } else if (kind == "end" && count == 2) {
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
            known = before_.find(path);
            if (known != before_.end() && SameStamp(known->second.stamp, *stamp)) {
                known = now_.insert_or_assign(path, known->second).first;
            } else {
                known = now_.end();
            }
        }
        if (known != now_.end()) {
            if (known->second.info) {
                return *known->second.info;
            }
            throw GranuleError(known->second.reason, path, known->second.detail);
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
                return std::move(*read.info);
            }
        }
        ++innerReads_;
    }
    try {
        read.info = inner_.read(path);
    } catch (const GranuleError& error) {
        read.reason = error.reason();
        read.detail = error.detail();
        if (stamp) {
            const std::lock_guard<std::mutex> lock(mutex_);
            now_.insert_or_assign(path, std::move(read));
        }
        throw;
    }
    if (stamp) {
        const std::lock_guard<std::mutex> lock(mutex_);
        now_.insert_or_assign(path, read);
        if (shape) {
            shapes_.emplace(*shape, *read.info);
        }
    }
    return std::move(*read.info);
}

void CachingGranuleReader::save(FileSystem& fs) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    load();
    if (!usable_ || (loadedIntact_ && SameEntries(before_, now_))) {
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
        before_ = now_;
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
