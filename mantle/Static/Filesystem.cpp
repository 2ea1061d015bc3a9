#include "mantle/Static/Filesystem.h"

#include "engine/core/ProcessRegistry.h"

namespace Larkspan::Mantle {

namespace {

const Encoding*& DefaultEncodingSlot() {
    static const Encoding* s_DefaultEncoding = Encoding::UTF8();
    static engine::ResetOnTestReset s_Reset{"Filesystem.DefaultEncoding", [] { s_DefaultEncoding = Encoding::UTF8(); }};
    return s_DefaultEncoding;
}

}  // namespace

const Encoding* Filesystem::DefaultEncoding() {
    return DefaultEncodingSlot();
}

void Filesystem::DefaultEncoding(const Encoding* encoding) {
    DefaultEncodingSlot() = encoding ? encoding : Encoding::UTF8();
}

}  // namespace Larkspan::Mantle
