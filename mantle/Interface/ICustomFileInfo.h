#pragma once

#include <string>

#include "engine/time/DateTime.h"

namespace Larkspan::Mantle {

// File facts handed out by the file system: full path, existence, last write time in UTC.
class ICustomFileInfo {
public:
    virtual ~ICustomFileInfo() = default;
    virtual std::string Path() const = 0;
    virtual bool Exists() const = 0;
    virtual engine::DateTime LastWriteTimeUtc() const = 0;
};

}  // namespace Larkspan::Mantle
