#pragma once

#include "core/GranuleError.h"
#include "core/GranuleReader.h"
#include "core/disk/FileSystem.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quarvel {

// The name of the cache in the records folder (.quarvel) of a source folder.
inline constexpr const char* GranuleCacheName = "granules.cache";

// What a granule read to (its metadata, shared by the granules of one shape, or why it could
// not be read), with the size and modification it had.
struct CachedRead : GranuleAnswer {
    FileStamp stamp;
};

// The cache's entries by the path the granule was read under.
using GranuleCacheEntries = std::map<std::string, CachedRead>;

// The text of the cache file for `entries`, read by `readerName`, and back. ParseGranuleCache
// gives nothing for a text of another version or reader, or one that is damaged in any way;
// the entries it gives share the metadata of granules that follow one of the same.
std::string GranuleCacheText(const std::string& readerName, const GranuleCacheEntries& entries);
std::optional<GranuleCacheEntries> ParseGranuleCache(const std::string& readerName,
                                                     const std::string& text);

// A reader that reads each granule once: what `inner` read of a granule (its metadata or its
// error) is kept in `<source folder>/.quarvel/granules.cache` with the granule's size and
// modification, and a later read of the same path with both unchanged answers from it. A
// cache that cannot be read, is damaged or was written by another version or reader is
// ignored; a records folder that is a link is neither read nor written. A granule the cache
// does not know is answered, without reading it through `inner`, like an earlier granule of
// this run whose shape (GranuleShape: structural metadata, product names, every data element
// within the file) is the same; only the first of each shape, and whatever has none, is read
// in full. Reads may come from several threads.
class CachingGranuleReader : public GranuleReader {
public:
    // `readerName` tells the readers apart (the library's, gdalinfo's), whose answers may
    // differ; `separator` joins the source folder and the records folder.
    CachingGranuleReader(const GranuleReader& inner, const FileSystem& fs,
                         const std::string& sourceFolder, std::string readerName,
                         const std::string& separator = "/");

    GranuleInfo read(const std::string& path) const override;
    GranuleAnswer answer(const std::string& path) const override;

    // Writes the granules read through this reader (read before or now) as the cache, when it
    // differs from what the disk held: under a temporary name, then renamed. Only a run that
    // holds the source folder calls it. Never throws: a cache that cannot be written is
    // rebuilt by the next run.
    void save(FileSystem& fs) const;

    // How many reads went to the inner reader.
    std::size_t innerReads() const;
    // How many granules were answered by the shape of one read before.
    std::size_t sharedReads() const;

private:
    const GranuleReader& inner_;
    const FileSystem& fs_;
    std::string recordsFolder_;
    std::string cachePath_;
    std::string readerName_;
    bool usable_ = false;

    mutable std::mutex mutex_;
    mutable bool loaded_ = false;
    mutable bool loadedIntact_ = false;
    // The entries of the cache on the disk not yet taken by this run, and this run's; an
    // entry moves from the first to the second. `changed_`: the second holds an entry of a
    // read made now, so the disk's cache is not what this run knows.
    mutable GranuleCacheEntries before_;
    mutable GranuleCacheEntries now_;
    mutable bool changed_ = false;
    mutable std::size_t innerReads_ = 0;
    mutable std::size_t sharedReads_ = 0;
    // What a full read gave, by the shape of the granule read.
    mutable std::map<std::string, std::shared_ptr<const GranuleInfo>> shapes_;

    void load() const;
};

} // namespace quarvel
