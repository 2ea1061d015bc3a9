#pragma once

#include "mantle/Types/Encoding.h"

namespace Larkspan::Mantle {

// The core library's one way to the device's file system (try-style operations follow).
class Filesystem {
public:
    // The facade's own default encoding: the core string utilities encode with it. UTF-8 at
    // start; setting none stores UTF-8.
    static const Encoding* DefaultEncoding();
    static void DefaultEncoding(const Encoding* encoding);
};

}  // namespace Larkspan::Mantle
