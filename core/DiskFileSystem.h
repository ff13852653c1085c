#pragma once

#include "FileSystem.h"

namespace quarvel {

// The real disk. Folder entries come sorted by name, compared without regard to the case of
// ASCII letters and then byte by byte, so every system yields the order a Windows user sees.
// Off Windows every "\" of a path is taken as a folder separator; the texts written into
// files keep the paths as built. On Windows a batch script (".bat") is written in the OEM code
// page, which cmd reads it in, and every other text in the ANSI code page; elsewhere all texts
// are UTF-8.
class DiskFileSystem : public FileSystem {
public:
    std::vector<std::string> subfolders(const std::string& folder) override;
    std::vector<std::string> files(const std::string& folder) override;
    void write(const std::string& path, const std::string& text, WriteMode mode,
               TextEncoding encoding = TextEncoding::System) override;
    bool fileExists(const std::string& path) const override;
    void makeExecutable(const std::string& path) override;
    bool canEncode(const std::string& text, TextEncoding encoding) const override;
    void rename(const std::string& from, const std::string& to) override;
    void remove(const std::string& path) override;
};

// The order DiskFileSystem yields names in.
bool NameOrderLess(const std::string& a, const std::string& b);

} // namespace quarvel
