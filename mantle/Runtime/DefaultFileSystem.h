#pragma once

#include <array>
#include <exception>
#include <string>

#include "engine/io/FileSystem.h"
#include "mantle/Interface/IFileSystem.h"

namespace Larkspan::Mantle {

// The built-in file system: every try-operation catches the failure, records it in a ring
// of the four most recent results and answers false. Reads and writes go through the
// engine's installed file system, whose writes replace files atomically.
class DefaultFileSystem : public IFileSystem {
public:
    static constexpr int EXCEPTION_RING_SZ = 4;

    DefaultFileSystem() = default;

    const Encoding* DefaultEncoding() const override { return _defaultEncoding; }
    void DefaultEncoding(const Encoding* encoding) override { _defaultEncoding = encoding ? encoding : Encoding::UTF8(); }
    std::string LastModifiedPath() const override { return _lastModifiedPath; }
    void LastModifiedPath(const std::string* path) override { _lastModifiedPath = path ? *path : std::string(); }
    std::string LastReadPath() const override { return _lastReadPath; }
    void LastReadPath(const std::string* path) override { _lastReadPath = path ? *path : std::string(); }
    std::exception_ptr LastException() const override;
    void LastException(std::exception_ptr ex) override;

    bool TryWriteJson(const std::string& filepath, const JsonValue& data, bool pretty, const Encoding* encoding) override;
    bool TryWriteJson(const std::string& filepath, const JsonValue& data, const Encoding* encoding) override;
    bool TryReadJson(const std::string& filepath, const Type* type, void* obj, const Encoding* encoding) override;
    bool TryReadJsonObject(const std::string& filepath, JsonObjectPtr& obj, const Encoding* encoding) override;
    bool TryReadJsonArray(const std::string& filepath, JsonArrayPtr& arr, const Encoding* encoding) override;
    bool TryWriteText(const std::string& filepath, const std::string* text, const Encoding* encoding) override;
    bool TryReadText(const std::string& filepath, std::string& text, const Encoding* encoding) override;
    bool TryReadLines(const std::string& filepath, std::vector<std::string>& lines, const Encoding* encoding) override;
    bool TryWriteBinary(const std::string& filepath, const std::vector<uint8_t>& data) override;
    bool TryReadBinary(const std::string& filepath, std::vector<uint8_t>& data) override;
    bool TryMakePathTo(const std::string& filepath) override;
    void MakePathTo(const std::string& filepath) override;
    bool PathExists(const std::string& path) override;
    bool TryDeletePath(const std::string& path) override;
    bool TryDelete(const FileInfo* file) override;
    bool TryTouch(const std::string& filepath) override;
    std::vector<FileInfo> GetFiles(const std::string& path) override;

    // Turns an engine file status into the platform failure it stands for (none on success).
    static void ThrowIfFailed(const engine::FileStatus& status, const std::string& path);

private:
    void Record(std::exception_ptr ex);
    // Records a caught failure: unanticipated, I/O, access-denied and (unless `json`) security
    // failures as they are, anything else wrapped as unanticipated.
    void RecordCaught(bool json);
    bool WriteJsonText(const std::string& filepath, const JsonValue& data, const Encoding* encoding);
    std::string ReadAllText(const std::string& filepath, const Encoding* encoding);

    const Encoding* _defaultEncoding = Encoding::UTF8();
    std::string _lastModifiedPath;
    std::string _lastReadPath;
    std::array<std::exception_ptr, EXCEPTION_RING_SZ> _exceptionRingBuf{};
    int _exceptionRingIdx = 0;
};

}  // namespace Larkspan::Mantle
