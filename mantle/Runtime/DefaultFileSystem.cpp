/*
 * Turns file requests into calls on the engine's current file system and turns its status values
 * into exceptions. Inside the try methods a failure is thrown, caught at the method's own edge,
 * sorted by RecordCaught into the exception ring and answered with false, while success records a
 * null entry. MakePathTo and GetFiles throw to their caller instead. Writes first create the
 * parent directory. The last-read and last-modified paths change only after the engine call
 * concerned has succeeded.
 */
#include "mantle/Runtime/DefaultFileSystem.h"

#include "engine/io/FileSystem.h"
#include "engine/io/Files.h"
#include "mantle/Abstract/TextReader.h"
#include "mantle/Abstract/TextWriter.h"
#include "mantle/Static/JsonAuthority.h"
#include "mantle/Static/Paths.h"
#include "mantle/Types/Exceptions.h"
#include "mantle/Types/IOResult.h"

namespace Larkspan::Mantle {

std::string FileInfo::Name() const {
    return engine::Files::fileName(m_FullName);
}

// An unnamed file counts as missing without asking the engine.
bool FileInfo::Exists() const {
    return !m_FullName.empty() && engine::FileSystem::current().fileExists(m_FullName);
}

// An empty name and a failed query both give a default DateTime, so the result alone does not tell
// a caller which of them happened.
engine::DateTime FileInfo::LastWriteTimeUtc() const {
    if (m_FullName.empty()) return {};
    auto when = engine::FileSystem::current().modificationTime(m_FullName);
    if (!when) return {};
    return engine::DateTime::fromTimePoint(when.value);
}

// Returns only for FileError::None. Callers rely on that: the statements after a call, such as
// storing the last path, run only when the engine reported success.
void DefaultFileSystem::ThrowIfFailed(const engine::FileStatus& status, const std::string& path) {
    switch (status.error) {
        case engine::FileError::None: return;
        case engine::FileError::NotFound:
            throw FileNotFoundException("Could not find file \"" + path + "\".", path);
        case engine::FileError::AccessDenied:
            throw UnauthorizedAccessException("Access to the path \"" + path + "\" is denied.");
        case engine::FileError::DiskFull:
            // Worded as the platform words it, so the result code reads DiskFull.
            throw IOException("Disk full. Path " + path);
        case engine::FileError::PathInvalid:
            throw ArgumentException("Invalid path string \"" + path + "\".", "path");
        case engine::FileError::Other:
            // The engine's own message is preferred; the path is named only when that message is
            // empty.
            throw IOException(status.message.empty() ? "I/O failure on \"" + path + "\"" : status.message);
    }
}

// Gives the newest entry, not the newest failure: it is null after a success and also before
// anything has been recorded, since the ring starts out filled with null.
std::exception_ptr DefaultFileSystem::LastException() const {
    return _exceptionRingBuf[static_cast<std::size_t>(_exceptionRingIdx % EXCEPTION_RING_SZ)];
}

void DefaultFileSystem::LastException(std::exception_ptr ex) {
    Record(std::move(ex));
}

// The index moves first and the slot is written second, so LastException reads the entry just
// stored. The first result goes to slot 1; the fifth, at index 5, lands in slot 1 again (5 % 4)
// and replaces it.
void DefaultFileSystem::Record(std::exception_ptr ex) {
    ++_exceptionRingIdx;
    _exceptionRingBuf[static_cast<std::size_t>(_exceptionRingIdx % EXCEPTION_RING_SZ)] = std::move(ex);
}

// Call this only from inside a catch block: the bare rethrow below needs an exception in flight
// and would otherwise end the program. Rethrowing lets the catch clauses sort the failure by type,
// and none of them lets it escape again.
void DefaultFileSystem::RecordCaught(bool json) {
    // Taken before the rethrow so that each clause can store or wrap the exception that was
    // originally caught.
    std::exception_ptr ex = std::current_exception();
    try {
        throw;
    } catch (const UnanticipatedException&) {
        Record(ex);  // already says what went wrong; wrapping it again would hide that
    } catch (const IOException&) {
        Record(ex);
    } catch (const UnauthorizedAccessException&) {
        Record(ex);
    } catch (const SecurityException&) {
        // The two TryWriteJson overloads are the callers that pass true here, so a security
        // failure during a JSON write is stored wrapped and elsewhere as it is.
        if (json) Record(std::make_exception_ptr(UnanticipatedException(ex)));
        else Record(ex);
    } catch (...) {
        Record(std::make_exception_ptr(UnanticipatedException(ex)));
    }
}

// Creates the directory that holds the file, not the file itself. It returns normally only once
// that directory has been seen to exist.
void DefaultFileSystem::MakePathTo(const std::string& filepath) {
    std::string dir;
    if (Paths::IsValidPath(filepath) && Paths::ExtractDirectoryPath(filepath, dir, false)) {
        engine::FileSystem& fs = engine::FileSystem::current();
        if (fs.directoryExists(dir)) return;
        engine::FileStatus st = fs.createDirectories(dir);
        // Existence is asked again before the status is looked at, so a directory that something
        // else created in the meantime counts as success even if this create call reported an
        // error.
        if (fs.directoryExists(dir)) return;
        ThrowIfFailed(st, dir);
        // Reached when the engine reports success and the directory still is not there.
        throw IOException("Could not create directory \"" + dir + "\".");
    }
    // Both an invalid path and one from which no directory can be extracted end here.
    throw ArgumentException("Invalid path string \"" + filepath + "\".", "filepath");
}

bool DefaultFileSystem::TryMakePathTo(const std::string& filepath) {
    try {
        MakePathTo(filepath);
        Record(nullptr);
        return true;
    } catch (...) {
        RecordCaught(false);
        return false;
    }
}

namespace {

// Collects the JSON text, then hands it to the engine as one atomic replace of the file on
// close. The file was once truncated and rewritten in place, so a failure part-way left a
// partial file; a failed write now leaves the old file as it was. A serializer that throws
// discards the writer, so the partial text is never committed.
class AtomicFileWriter final : public TextWriter {
public:
    // The encoding is kept as a plain pointer and used in Close, so it must not be null and must
    // outlive the writer. WriteJsonText puts the default in place of null.
    AtomicFileWriter(std::string path, const Encoding* encoding) : m_Path(std::move(path)), m_Encoding(encoding) {}
    void Write(char c) override { m_Text += c; }
    void Write(std::string_view text) override { m_Text += text; }
    // Only the first call writes. A later one returns at once, so the explicit Close in
    // WriteJsonText does nothing if the writer has already been closed or discarded.
    void Close() override {
        if (m_Closed) return;
        m_Closed = true;
        // The encoding's preamble goes in front of the text, unlike in TryWriteText, which writes
        // the encoded text alone.
        std::vector<uint8_t> bytes = m_Encoding->GetPreamble();
        std::vector<uint8_t> body = m_Encoding->GetBytes(m_Text);
        bytes.insert(bytes.end(), body.begin(), body.end());
        // The outcome is stored, not thrown; whoever closes the writer has to check Status
        // afterwards.
        m_Status = engine::FileSystem::current().writeBytes(m_Path, bytes);
    }
    // Marking the writer closed is what blocks the write, because a later Close then returns
    // before it reaches the engine.
    void Discard() override {
        m_Closed = true;
        m_Text.clear();
    }
    const engine::FileStatus& Status() const { return m_Status; }

private:
    std::string m_Path;
    const Encoding* m_Encoding;
    std::string m_Text;
    bool m_Closed = false;
    engine::FileStatus m_Status;
};

}  // namespace

// Either returns true or throws, so it must be called inside a try block that records the failure.
// The text is built in memory first; the target file is not touched until Close.
bool DefaultFileSystem::WriteJsonText(const std::string& filepath, const JsonValue& data, const Encoding* encoding) {
    MakePathTo(filepath);
    AtomicFileWriter writer(filepath, encoding ? encoding : _defaultEncoding);
    JsonAuthority::Write(data, writer);
    writer.Close();
    // This check must follow Close, because until then the status still has its initial value and
    // says nothing about the write.
    ThrowIfFailed(writer.Status(), filepath);
    _lastModifiedPath = filepath;
    Record(nullptr);
    return true;
}

bool DefaultFileSystem::TryWriteJson(const std::string& filepath, const JsonValue& data, bool pretty,
                                     const Encoding* encoding) {
    try {
        // The scope object lives until the return expression has been evaluated, so it covers the
        // whole serialization.
        JsonAuthority::Scope scope(pretty);
        return WriteJsonText(filepath, data, encoding);
    } catch (...) {
        RecordCaught(true);
        return false;
    }
}

// Opens no scope of its own, so the formatting is whatever JsonAuthority currently uses.
bool DefaultFileSystem::TryWriteJson(const std::string& filepath, const JsonValue& data, const Encoding* encoding) {
    try {
        return WriteJsonText(filepath, data, encoding);
    } catch (...) {
        RecordCaught(true);
        return false;
    }
}

// Throws on a failed read and leaves the last-read path to the caller. A null encoding means the
// default one.
std::string DefaultFileSystem::ReadAllText(const std::string& filepath, const Encoding* encoding) {
    auto bytes = engine::FileSystem::current().readBytes(filepath);
    ThrowIfFailed(bytes, filepath);
    return Encoding::DecodeWithBom(bytes.value, encoding ? encoding : _defaultEncoding);
}

namespace {

[[noreturn]] void ThrowMissing(const std::string& filepath) {
    throw FileNotFoundException("File does not exist!", filepath);
}

// Gives a parser that merely answers false, or a JSON value of the wrong kind, the same exit as a
// thrown failure. RecordCaught stores this type unwrapped.
[[noreturn]] void ThrowSquelched() {
    throw UnanticipatedException(std::string("Some other squelched exception case occurred."));
}

}  // namespace

// On a missing file the target object is first overwritten with a freshly made value of its type,
// when the type can copy, and the call still answers false. A caller therefore does not keep its
// old contents in that case.
bool DefaultFileSystem::TryReadJson(const std::string& filepath, const Type* type, void* obj,
                                    const Encoding* encoding) {
    try {
        if (!engine::FileSystem::current().fileExists(filepath)) {
            if (type && type->copy) {
                Object fresh = detail::MakeBoxed(type);
                if (fresh) type->copy(obj, fresh.get());
            }
            ThrowMissing(filepath);
        }
        StringReader reader(ReadAllText(filepath, encoding));
        // Set before parsing, so a file that was read but holds bad JSON still becomes the
        // last-read path.
        _lastReadPath = filepath;
        if (!JsonAuthority::TryReadTyped(type, reader, obj)) ThrowSquelched();
        Record(nullptr);
        return true;
    } catch (...) {
        RecordCaught(false);
        return false;
    }
}

// The result is null after any failure, including valid JSON whose top level is not an object: a
// file holding [1] parses, fails the IsObject test and is recorded as a failure.
bool DefaultFileSystem::TryReadJsonObject(const std::string& filepath, JsonObjectPtr& obj, const Encoding* encoding) {
    obj = nullptr;
    try {
        if (!engine::FileSystem::current().fileExists(filepath)) ThrowMissing(filepath);
        StringReader reader(ReadAllText(filepath, encoding));
        _lastReadPath = filepath;
        JsonValue v = JsonAuthority::Read(reader, nullptr);
        if (!v.IsObject()) ThrowSquelched();
        obj = v.AsObject();
        Record(nullptr);
        return true;
    } catch (...) {
        RecordCaught(false);
        return false;
    }
}

// Same flow as TryReadJsonObject with the test turned round: a file holding {} is refused and
// leaves the result null.
bool DefaultFileSystem::TryReadJsonArray(const std::string& filepath, JsonArrayPtr& arr, const Encoding* encoding) {
    arr = nullptr;
    try {
        if (!engine::FileSystem::current().fileExists(filepath)) ThrowMissing(filepath);
        StringReader reader(ReadAllText(filepath, encoding));
        _lastReadPath = filepath;
        JsonValue v = JsonAuthority::Read(reader, nullptr);
        if (!v.IsArray()) ThrowSquelched();
        arr = v.AsArray();
        Record(nullptr);
        return true;
    } catch (...) {
        RecordCaught(false);
        return false;
    }
}

// Null and empty text both produce a file of zero bytes. Creating the directory, recording the
// result and storing the path are all left to TryWriteBinary.
bool DefaultFileSystem::TryWriteText(const std::string& filepath, const std::string* text, const Encoding* encoding) {
    const Encoding* e = encoding ? encoding : _defaultEncoding;
    std::vector<uint8_t> bytes = (text == nullptr || text->empty()) ? std::vector<uint8_t>{} : e->GetBytes(*text);
    return TryWriteBinary(filepath, bytes);
}

bool DefaultFileSystem::TryReadText(const std::string& filepath, std::string& text, const Encoding* encoding) {
    text.clear();
    try {
        if (!Paths::IsValidPath(filepath)) throw ArgumentException("filepath: \"" + filepath + "\"");
        text = ReadAllText(filepath, encoding);
        _lastReadPath = filepath;
        Record(nullptr);
        return true;
    } catch (...) {
        // Clears again in case the failure came after the text had been assigned, so false goes
        // with an empty result.
        text.clear();
        RecordCaught(false);
        return false;
    }
}

// Splits at \r, \n or \r\n and drops the terminators. For "a\r\nb\n" the \r at 1 yields "a" and
// start becomes 3, then the \n at 4 yields "b" and start becomes 5, the size, so no empty last
// line is added. Blank lines in between are kept as empty strings.
bool DefaultFileSystem::TryReadLines(const std::string& filepath, std::vector<std::string>& lines,
                                     const Encoding* encoding) {
    lines.clear();
    try {
        if (!Paths::IsValidPath(filepath)) throw ArgumentException("filepath: \"" + filepath + "\"");
        std::string text = ReadAllText(filepath, encoding);
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\r' && text[i] != '\n') continue;
            lines.push_back(text.substr(start, i - start));
            // Steps over the \n of a \r\n pair, which would otherwise count as a second, empty
            // line.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
        // Picks up a last line that has no terminator.
        if (start < text.size()) lines.push_back(text.substr(start));
        _lastReadPath = filepath;
        Record(nullptr);
        return true;
    } catch (...) {
        lines.clear();
        RecordCaught(false);
        return false;
    }
}

bool DefaultFileSystem::TryWriteBinary(const std::string& filepath, const std::vector<uint8_t>& data) {
    try {
        MakePathTo(filepath);
        ThrowIfFailed(engine::FileSystem::current().writeBytes(filepath, data), filepath);
        _lastModifiedPath = filepath;
        Record(nullptr);
        return true;
    } catch (...) {
        RecordCaught(false);
        return false;
    }
}

bool DefaultFileSystem::TryReadBinary(const std::string& filepath, std::vector<uint8_t>& data) {
    data.clear();
    try {
        if (!Paths::IsValidPath(filepath)) throw ArgumentException("filepath: \"" + filepath + "\"");
        auto bytes = engine::FileSystem::current().readBytes(filepath);
        ThrowIfFailed(bytes, filepath);
        // Moves the buffer out of the engine's result instead of copying it, which is why the
        // status is checked before this line.
        data = std::move(bytes.value);
        _lastReadPath = filepath;
        Record(nullptr);
        return true;
    } catch (...) {
        data.clear();
        RecordCaught(false);
        return false;
    }
}

bool DefaultFileSystem::PathExists(const std::string& path) {
    engine::FileSystem& fs = engine::FileSystem::current();
    return fs.fileExists(path) || fs.directoryExists(path);
}

// A path that is neither file nor directory counts as deleted: the call answers true and the
// last-modified path stays as it was.
bool DefaultFileSystem::TryDeletePath(const std::string& path) {
    try {
        engine::FileSystem& fs = engine::FileSystem::current();
        if (fs.fileExists(path)) {
            ThrowIfFailed(fs.deleteFile(path), path);
            _lastModifiedPath = path;
        } else if (fs.directoryExists(path)) {
            ThrowIfFailed(fs.deleteDirectory(path), path);
            _lastModifiedPath = path;
        }
        Record(nullptr);
        return true;
    } catch (...) {
        RecordCaught(false);
        return false;
    }
}

// A null or already missing file is a success with nothing to do; only a real deletion updates the
// last-modified path.
bool DefaultFileSystem::TryDelete(const FileInfo* file) {
    try {
        if (file != nullptr && file->Exists()) {
            std::string name = file->FullName();
            ThrowIfFailed(engine::FileSystem::current().deleteFile(name), name);
            _lastModifiedPath = name;
        }
        Record(nullptr);
        return true;
    } catch (...) {
        RecordCaught(false);
        return false;
    }
}

bool DefaultFileSystem::TryTouch(const std::string& filepath) {
    try {
        MakePathTo(filepath);
        engine::FileSystem& fs = engine::FileSystem::current();
        // An existing file gets only a new time. Writing empty bytes is kept for the missing file,
        // since it would wipe the contents of one that exists.
        if (fs.fileExists(filepath)) {
            ThrowIfFailed(fs.setModificationTime(filepath, engine::DateTime::utcNow().toTimePoint()), filepath);
        } else {
            ThrowIfFailed(fs.writeBytes(filepath, {}), filepath);
        }
        Record(nullptr);
        _lastModifiedPath = filepath;
        return true;
    } catch (...) {
        RecordCaught(false);
        return false;
    }
}

// A directory gives its files, a single file gives itself, and anything else gives an empty list.
// A failed listing throws to the caller and is not recorded in the ring.
std::vector<FileInfo> DefaultFileSystem::GetFiles(const std::string& path) {
    engine::FileSystem& fs = engine::FileSystem::current();
    std::vector<FileInfo> out;
    if (fs.directoryExists(path)) {
        auto names = fs.listFiles(path);
        ThrowIfFailed(names, path);
        for (const std::string& n : names.value) {
            // Left by a write that was killed before its rename: never the folder's data.
            if (engine::FileSystem::isWriteTemporary(n)) continue;
            out.emplace_back(engine::Files::join(path, n));
        }
    } else if (fs.fileExists(path)) {
        out.emplace_back(path);
    }
    return out;
}

}  // namespace Larkspan::Mantle
