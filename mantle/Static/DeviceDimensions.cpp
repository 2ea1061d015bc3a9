/*
 * Links each device dimension to its name and to its present reading. QueryValue picks the source
 * by dimension and returns a variant, TextOf turns that variant into text, and TryParse and Name
 * search one table in opposite directions. Nothing is cached here: readings come from DeviceSpy
 * and the engine's application identity, so they are as fresh as those sources make them.
 */
#include "mantle/Static/DeviceDimensions.h"

#include <array>
#include <utility>

#include "engine/loop/Application.h"
#include "engine/text/Unicode.h"
#include "mantle/Static/DeviceSpy.h"
#include "mantle/Static/Strings.h"

namespace Larkspan::Mantle {

namespace {

using D = DeviceDimension;

// The size must match the entries. Too many do not compile, but too few leave entries with a null
// name, from which TryParse would build a string.
constexpr std::array<std::pair<D, const char*>, 24> kNames{{
    {D::None, "None"},
    {D::Continuous, "Continuous"},
    {D::OSVersion, "OSVersion"},
    {D::TotalRAM, "TotalRAM"},
    {D::AvailRAM, "AvailRAM"},
    {D::TotalDisk, "TotalDisk"},
    {D::AvailDisk, "AvailDisk"},
    {D::PixelDensity, "PixelDensity"},
    {D::ProcessorNum, "ProcessorNum"},
    {D::ProcessorFreq, "ProcessorFreq"},
    {D::Timezone, "Timezone"},
    {D::Processor, "Processor"},
    {D::Is64Bit, "Is64Bit"},
    {D::DeviceBrand, "DeviceBrand"},
    {D::DeviceModel, "DeviceModel"},
    {D::IsTablet, "IsTablet"},
    {D::IsT1Graphics, "IsT1Graphics"},
    {D::GPUVendor, "GPUVendor"},
    {D::GPUModel, "GPUModel"},
    {D::ReportedGeo, "ReportedGeo"},
    {D::IsBlueStacks, "IsBlueStacks"},
    {D::ThresholdRAM, "ThresholdRAM"},
    {D::DisplayHz, "DisplayHz"},
    {D::AspectRatio, "AspectRatio"},
}};

}  // namespace

DimensionValue DeviceDimensions::QueryValue(DeviceDimension dim) {
    const engine::AppIdentity& identity = engine::Application::identity();
    // Each case fixes the type held in the variant. Integer and double readings are cast to float,
    // its only number type, and TryQueryValue succeeds only for the exact type.
    switch (dim) {
        case D::OSVersion: return static_cast<float>(DeviceSpy::OSVersion().Major());
        case D::TotalRAM: return DeviceSpy::TotalRAM();
        case D::AvailRAM: return DeviceSpy::AvailableRAM();
        case D::PixelDensity: return DeviceSpy::DPI();
        case D::ProcessorNum: return static_cast<float>(identity.processorCount);
        case D::ProcessorFreq: return static_cast<float>(identity.processorFrequencyMhz);
        case D::Timezone: return static_cast<float>(DeviceSpy::TimezoneOffset().totalHours());
        case D::Processor: return identity.processorType;
        case D::Is64Bit: return DeviceSpy::Is64Bit();
        case D::DeviceBrand: return DeviceSpy::Brand();
        case D::DeviceModel: return DeviceSpy::Model();
        case D::IsTablet: return DeviceSpy::IsTablet();
        case D::IsT1Graphics: return DeviceSpy::IsT1Graphics();
        case D::GPUVendor: return identity.graphicsDeviceVendor;
        case D::GPUModel: return identity.graphicsDeviceName;
        case D::ReportedGeo: return DeviceSpy::CountryISOString();
        case D::IsBlueStacks: return DeviceSpy::IsBlueStacks();
        case D::ThresholdRAM: return DeviceSpy::LowRAMThreshold();
        case D::DisplayHz: return static_cast<float>(DeviceSpy::ScreenRefreshHz());
        case D::AspectRatio: return DeviceSpy::AspectRatio();
        // None, Continuous, TotalDisk and AvailDisk have no reading and end here, as does a number
        // that names no member.
        default: return std::monostate{};
    }
}

std::string DeviceDimensions::TextOf(const DimensionValue& value) {
    if (const float* f = std::get_if<float>(&value)) return Strings::ToInvariant(*f);
    if (const bool* b = std::get_if<bool>(&value)) return Strings::ToInvariant(*b);
    if (const std::string* s = std::get_if<std::string>(&value)) return *s;
    return {};
}

bool DeviceDimensions::TryParse(std::string_view text, DeviceDimension& dim) {
    // The whole name has to match and blanks are not trimmed: "totalram" finds TotalRAM, but "
    // TotalRAM" does not.
    const std::string lowered = engine::toLowerInvariant(std::string(text));
    for (const auto& [member, name] : kNames) {
        if (engine::toLowerInvariant(std::string(name)) == lowered) {
            dim = member;
            return true;
        }
    }
    // The text "None" also yields None, but with true, so callers need the return value to tell it
    // from a failure.
    dim = D::None;
    return false;
}

std::string DeviceDimensions::Name(DeviceDimension dim) {
    for (const auto& [member, name] : kNames)
        if (member == dim) return name;
    // Combined bits match no single entry and come out in decimal: 0x600 gives "1536". TryParse
    // does not read such numbers back.
    return std::to_string(static_cast<std::uint32_t>(dim));
}

}  // namespace Larkspan::Mantle
