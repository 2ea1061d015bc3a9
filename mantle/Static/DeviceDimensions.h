#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace Larkspan::Mantle {

// What a device classifier can weigh. Continuous dimensions (numbers) carry the top bit; the
// others are texts or yes/no facts.
enum class DeviceDimension : std::uint32_t {
    None = 0,
    Continuous = 0x80000000,
    OSVersion = 0x80000001,
    TotalRAM = 0x80000002,
    AvailRAM = 0x80000004,
    TotalDisk = 0x80000008,
    AvailDisk = 0x80000010,
    PixelDensity = 0x80000020,
    ProcessorNum = 0x80000040,
    ProcessorFreq = 0x80000080,
    Timezone = 0x80000100,
    Processor = 0x200,
    Is64Bit = 0x400,
    DeviceBrand = 0x800,
    DeviceModel = 0x1000,
    IsTablet = 0x2000,
    IsT1Graphics = 0x4000,
    GPUVendor = 0x8000,
    GPUModel = 0x10000,
    ReportedGeo = 0x20000,
    IsBlueStacks = 0x200000,
    ThresholdRAM = 0x80040000,
    DisplayHz = 0x80080000,
    AspectRatio = 0x80100000,
};

// A dimension's current value on this device: none, a number, a yes/no or a text.
using DimensionValue = std::variant<std::monostate, float, bool, std::string>;

// Names the device dimensions and reads the current value of each from the device facts.
struct DeviceDimensions {
    static bool IsContinuous(DeviceDimension dim) { return static_cast<std::int32_t>(dim) < 0; }

    // Read afresh on every call, so live facts (available memory, refresh rate) show changes.
    static DimensionValue QueryValue(DeviceDimension dim);

    // True when the value is exactly a T; `fallback` is the value's invariant text either way
    // ("" for none), and `value` T's default on false.
    template <class T>
    static bool TryQueryValue(DeviceDimension dim, T& value, std::string& fallback) {
        const DimensionValue v = QueryValue(dim);
        fallback = TextOf(v);
        if (const T* exact = std::get_if<T>(&v)) {
            value = *exact;
            return true;
        }
        value = T{};
        return false;
    }

    // A member name, ignoring case.
    static bool TryParse(std::string_view text, DeviceDimension& dim);
    // The member name; the number for a value that names none.
    static std::string Name(DeviceDimension dim);
    static std::string TextOf(const DimensionValue& value);
};

}  // namespace Larkspan::Mantle
