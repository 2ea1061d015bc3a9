/*
 * Declares the contract for reading, writing, listing and deleting files as text, lines, JSON or
 * raw bytes, with no behaviour of its own. Reads fill the caller's storage and report success as a
 * bool, while the default encoding, the last paths and the last exception are state with a getter
 * and a setter.
 */
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "mantle/Runtime/FileInfo.h"
#include "mantle/Runtime/JsonValue.h"
#include "mantle/Types/Encoding.h"
#include "mantle/Types/Type.h"

namespace Larkspan::Mantle {

// What the file-system facade forwards to; replaceable as a whole. Typed JSON reads take the
// type's description and the caller's storage (the facade offers the templates).
class IFileSystem {
public:
    virtual ~IFileSystem() = default;

    virtual const Encoding* DefaultEncoding() const = 0;
    virtual void DefaultEncoding(const Encoding* encoding) = 0;
    virtual std::string LastModifiedPath() const = 0;
    // Taken by pointer, so null can be passed in; the getter returns a plain string and cannot
    // tell null from empty.
    virtual void LastModifiedPath(const std::string* path) = 0;
    virtual std::string LastReadPath() const = 0;
    virtual void LastReadPath(const std::string* path) = 0;
    virtual std::exception_ptr LastException() const = 0;
    virtual void LastException(std::exception_ptr ex) = 0;

    virtual bool TryWriteJson(const std::string& filepath, const JsonValue& data, bool pretty,
                              const Encoding* encoding) = 0;
    virtual bool TryWriteJson(const std::string& filepath, const JsonValue& data, const Encoding* encoding) = 0;
    // The storage is untyped, so the compiler cannot check it against the description: the caller
    // must pass an object of the type described.
    virtual bool TryReadJson(const std::string& filepath, const Type* type, void* obj, const Encoding* encoding) = 0;
    virtual bool TryReadJsonObject(const std::string& filepath, JsonObjectPtr& obj, const Encoding* encoding) = 0;
    virtual bool TryReadJsonArray(const std::string& filepath, JsonArrayPtr& arr, const Encoding* encoding) = 0;
    virtual bool TryWriteText(const std::string& filepath, const std::string* text, const Encoding* encoding) = 0;
    virtual bool TryReadText(const std::string& filepath, std::string& text, const Encoding* encoding) = 0;
    virtual bool TryReadLines(const std::string& filepath, std::vector<std::string>& lines,
                              const Encoding* encoding) = 0;
    virtual bool TryWriteBinary(const std::string& filepath, const std::vector<uint8_t>& data) = 0;
    virtual bool TryReadBinary(const std::string& filepath, std::vector<uint8_t>& data) = 0;
    virtual bool TryMakePathTo(const std::string& filepath) = 0;
    // Unlike TryMakePathTo, this has no result to report a failure with.
    virtual void MakePathTo(const std::string& filepath) = 0;
    virtual bool PathExists(const std::string& path) = 0;
    virtual bool TryDeletePath(const std::string& path) = 0;
    virtual bool TryDelete(const FileInfo* file) = 0;
    virtual bool TryTouch(const std::string& filepath) = 0;
    // The list is the whole answer: an empty one does not say whether the folder was empty or
    // could not be read.
    virtual std::vector<FileInfo> GetFiles(const std::string& path) = 0;
};

}  // namespace Larkspan::Mantle
