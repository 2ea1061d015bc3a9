#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mantle/Interface/ICustomFileInfo.h"
#include "mantle/Interface/IFileSystem.h"
#include "mantle/Runtime/FileInfo.h"
#include "mantle/Runtime/JsonValue.h"
#include "mantle/Types/Encoding.h"
#include "mantle/Types/IOResult.h"

namespace Larkspan::Mantle {

// The core library's one way to the device's file system. Every operation that can fail is
// a try-operation: it answers false instead of letting the failure out, and records it, so
// the caller can ask for the last failure or its coarse code right after its own call.
class Filesystem {
public:
    using CustomFileInfoFactory = std::function<std::shared_ptr<ICustomFileInfo>(const std::string& path)>;
    static constexpr int EXCEPTION_RING_SZ = 4;

    // The facade's own default encoding: the core string utilities encode with it, and the
    // facade's populate reads use it. UTF-8 at start; setting none stores UTF-8.
    static const Encoding* DefaultEncoding();
    static void DefaultEncoding(const Encoding* encoding);

    // Null by default; when set, every operation goes to it.
    static std::shared_ptr<IFileSystem>& OverrideImpl();
    static IFileSystem& CurrentImpl();
    static CustomFileInfoFactory& CustomFileInfoFactoryOverride();
    static std::shared_ptr<ICustomFileInfo> DefaultCustomFileInfoFactory(const std::string& path);

    static bool TryWriteJson(const std::string& filepath, const JsonValue& data, bool pretty,
                             const Encoding* encoding = nullptr);
    static bool TryWriteJson(const std::string& filepath, const JsonValue& data, const Encoding* encoding = nullptr);
    template <class T>
    static bool TryWriteObject(const std::string& filepath, const T& obj, bool pretty = false,
                               const Encoding* encoding = nullptr) {
        return TryWriteJson(filepath, JsonValue::From(obj), pretty, encoding);
    }
    template <class T>
    static bool TryReadJson(const std::string& filepath, T& obj, const Encoding* encoding = nullptr) {
        return TryReadJsonTyped(filepath, TypeOf<T>(), &obj, encoding);
    }
    template <class T>
    static bool TryReadObject(const std::string& filepath, T& obj, const Encoding* encoding = nullptr) {
        return TryReadJson(filepath, obj, encoding);
    }
    static bool TryReadJsonTyped(const std::string& filepath, const Type* type, void* obj,
                                 const Encoding* encoding = nullptr);
    static bool TryReadJsonObject(const std::string& filepath, JsonObjectPtr& obj, const Encoding* encoding = nullptr);
    static bool TryReadJsonArray(const std::string& filepath, JsonArrayPtr& arr, const Encoding* encoding = nullptr);
    static bool TryReadText(const std::string& filepath, std::string& text, const Encoding* encoding = nullptr);
    static bool TryReadLines(const std::string& filepath, std::vector<std::string>& lines,
                             const Encoding* encoding = nullptr);
    static bool TryReadBinary(const std::string& filepath, std::vector<uint8_t>& data);
    // Fills an existing object from the file (done by the facade itself).
    template <class T>
    static bool TryPopulateJson(const std::string& filepath, T& obj, const Encoding* encoding = nullptr) {
        return TryPopulateJsonTyped(filepath, TypeOf<T>(), &obj, encoding);
    }
    template <class T>
    static bool TryUpdateObject(const std::string& filepath, T& obj, const Encoding* encoding = nullptr) {
        return TryPopulateJson(filepath, obj, encoding);
    }
    static bool TryPopulateJsonTyped(const std::string& filepath, const Type* type, void* obj,
                                     const Encoding* encoding = nullptr);
    // Records nothing: the last result keeps describing the operation before it.
    static bool TryWriteText(const std::string& filepath, const std::string* text, const Encoding* encoding = nullptr);
    static bool TryWriteText(const std::string& filepath, const std::string& text, const Encoding* encoding = nullptr) {
        return TryWriteText(filepath, &text, encoding);
    }
    static bool TryWriteBinary(const std::string& filepath, const std::vector<uint8_t>& data);
    static bool TryDeletePath(const std::string& path);
    static bool TryDelete(const FileInfo* file);
    static bool TryTouch(const std::string& filepath);
    static bool TryMakePathTo(const std::string& filepath);
    static void MakePathTo(const std::string& filepath);
    static bool PathExists(const std::string& path);
    // The files of a folder (or the one file), without the temporaries of interrupted writes.
    static std::vector<FileInfo> GetFiles(const std::string& path);

    static std::string LastReadPath();
    static std::string LastModifiedPath();
    static void LastModifiedPath(const std::string* path);
    static std::string LastWrittenPath() { return LastModifiedPath(); }
    static bool TryGetLastModified(FileInfo& file);
    static bool TryGetLastModified(std::shared_ptr<ICustomFileInfo>& fileInfo);
    static std::string GetTempPath(const std::string& forFilename = "");

    static std::exception_ptr LastException();
    static void LastException(std::exception_ptr ex);
    // Overwrites the newest entry without advancing the count.
    static void CurrentException(std::exception_ptr ex);
    static IOResult GetLastIOResult();
    static IOResult InterpretException(const std::exception_ptr& ex);
    static bool TryGetLastException(std::exception_ptr& ex, bool consume = false, bool skipNulls = true);
    static void LogLastException(bool consume = true, bool skipNulls = false);
};

}  // namespace Larkspan::Mantle
