#pragma once

#include <string>

#include "engine/time/DateTime.h"
#include "mantle/Interface/ICustomFileInfo.h"

namespace Larkspan::Mantle {

// The platform's file-info object: a path whose facts are read from the installed file
// system when asked.
class FileInfo {
public:
    FileInfo() = default;
    explicit FileInfo(std::string fullName) : m_FullName(std::move(fullName)) {}
    const std::string& FullName() const { return m_FullName; }
    std::string Name() const;
    bool Exists() const;
    // The default date-time when the file is missing.
    engine::DateTime LastWriteTimeUtc() const;

private:
    std::string m_FullName;
};

// File facts over a FileInfo for the path given at creation.
class DefaultCustomFileInfo final : public ICustomFileInfo {
public:
    explicit DefaultCustomFileInfo(std::string path) : fileInfo(std::move(path)) {}
    std::string Path() const override { return fileInfo.FullName(); }
    bool Exists() const override { return fileInfo.Exists(); }
    engine::DateTime LastWriteTimeUtc() const override { return fileInfo.LastWriteTimeUtc(); }

    FileInfo fileInfo;
};

}  // namespace Larkspan::Mantle
