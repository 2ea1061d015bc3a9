/*
 * Forwards file operations to a replaceable implementation and keeps a shared record of how they
 * went. A typical call picks the current implementation, runs the operation, then copies its last
 * path and last exception into the static State. Exceptions go into a small ring where a null
 * entry means success, and the query methods at the end read that ring or turn an entry into an
 * IOResult. TryPopulateJsonTyped does its own reading and recording. The results describe the
 * latest recorded operation, so ask for them right after the call.
 */
#include "mantle/Static/Filesystem.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/io/DataFolder.h"
#include "engine/io/FileSystem.h"
#include "engine/text/Unicode.h"
#include "mantle/Abstract/TextReader.h"
#include "mantle/Objects/MConsole.h"
#include "mantle/Runtime/DefaultFileSystem.h"
#include "mantle/Static/JsonAuthority.h"
#include "mantle/Static/Paths.h"
#include "mantle/Types/Exceptions.h"

namespace Larkspan::Mantle {

namespace {

// Everything the facade remembers between calls. Assigning a fresh State drops the override, the
// factory, the paths and the ring together, which is how a test reset works.
struct State {
    std::shared_ptr<IFileSystem> overrideImpl;
    std::shared_ptr<IFileSystem> defaultImpl = std::make_shared<DefaultFileSystem>();
    Filesystem::CustomFileInfoFactory factoryOverride;
    const Encoding* defaultEncoding = Encoding::UTF8();
    std::string lastModifiedPath;
    std::string lastReadPath;
    std::array<std::exception_ptr, Filesystem::EXCEPTION_RING_SZ> ring{};
    int ringIdx = 0;
};

State& S() {
    static State s_State;
    static engine::ResetOnTestReset s_Reset{"Filesystem", [] { s_State = State{}; }};
    return s_State;
}

// Advances first and then writes, so ringIdx names the newest slot and 0 means nothing was
// recorded. With four slots, the first record goes to slot 1, the fourth to slot 0, and the fifth
// overwrites slot 1. Successes are recorded as null and push older failures out too.
void Record(std::exception_ptr ex) {
    State& s = S();
    ++s.ringIdx;
    s.ring[static_cast<std::size_t>(s.ringIdx % Filesystem::EXCEPTION_RING_SZ)] = std::move(ex);
}

// Runs after failed writes as well, so the path is whatever the implementation reports, not proof
// that a file was written.
void RecordsTheWrite(IFileSystem& impl) {
    std::string p = impl.LastModifiedPath();
    Filesystem::LastModifiedPath(&p);
    Record(impl.LastException());
}

void RecordsTheRead(IFileSystem& impl) {
    S().lastReadPath = impl.LastReadPath();
    Record(impl.LastException());
}

void RecordsTheChange(IFileSystem& impl) {
    S().lastModifiedPath = impl.LastModifiedPath();
    Record(impl.LastException());
}

}  // namespace

const Encoding* Filesystem::DefaultEncoding() { return S().defaultEncoding; }
// A null encoding becomes UTF-8, so the stored pointer can be used without a check.
void Filesystem::DefaultEncoding(const Encoding* encoding) { S().defaultEncoding = encoding ? encoding : Encoding::UTF8(); }
// Returns the slot itself: assigning to it installs an implementation, and assigning null brings
// the default one back.
std::shared_ptr<IFileSystem>& Filesystem::OverrideImpl() { return S().overrideImpl; }
IFileSystem& Filesystem::CurrentImpl() { return S().overrideImpl ? *S().overrideImpl : *S().defaultImpl; }
Filesystem::CustomFileInfoFactory& Filesystem::CustomFileInfoFactoryOverride() { return S().factoryOverride; }

std::shared_ptr<ICustomFileInfo> Filesystem::DefaultCustomFileInfoFactory(const std::string& path) {
    return std::make_shared<DefaultCustomFileInfo>(path);
}

bool Filesystem::TryWriteJson(const std::string& filepath, const JsonValue& data, bool pretty, const Encoding* encoding) {
    // The reference is taken once, so the path and exception recorded afterwards come from the
    // same implementation that did the work.
    IFileSystem& impl = CurrentImpl();
    bool ok = impl.TryWriteJson(filepath, data, pretty, encoding);
    RecordsTheWrite(impl);
    return ok;
}

bool Filesystem::TryWriteJson(const std::string& filepath, const JsonValue& data, const Encoding* encoding) {
    IFileSystem& impl = CurrentImpl();
    bool ok = impl.TryWriteJson(filepath, data, encoding);
    RecordsTheWrite(impl);
    return ok;
}

bool Filesystem::TryReadJsonTyped(const std::string& filepath, const Type* type, void* obj, const Encoding* encoding) {
    IFileSystem& impl = CurrentImpl();
    bool ok = impl.TryReadJson(filepath, type, obj, encoding);
    RecordsTheRead(impl);
    return ok;
}

bool Filesystem::TryReadJsonObject(const std::string& filepath, JsonObjectPtr& obj, const Encoding* encoding) {
    IFileSystem& impl = CurrentImpl();
    bool ok = impl.TryReadJsonObject(filepath, obj, encoding);
    RecordsTheRead(impl);
    return ok;
}

bool Filesystem::TryReadJsonArray(const std::string& filepath, JsonArrayPtr& arr, const Encoding* encoding) {
    IFileSystem& impl = CurrentImpl();
    bool ok = impl.TryReadJsonArray(filepath, arr, encoding);
    RecordsTheRead(impl);
    return ok;
}

bool Filesystem::TryReadText(const std::string& filepath, std::string& text, const Encoding* encoding) {
    IFileSystem& impl = CurrentImpl();
    bool ok = impl.TryReadText(filepath, text, encoding);
    RecordsTheRead(impl);
    return ok;
}

bool Filesystem::TryReadLines(const std::string& filepath, std::vector<std::string>& lines, const Encoding* encoding) {
    IFileSystem& impl = CurrentImpl();
    bool ok = impl.TryReadLines(filepath, lines, encoding);
    RecordsTheRead(impl);
    return ok;
}

bool Filesystem::TryReadBinary(const std::string& filepath, std::vector<uint8_t>& data) {
    IFileSystem& impl = CurrentImpl();
    bool ok = impl.TryReadBinary(filepath, data);
    RecordsTheRead(impl);
    return ok;
}

// Reads through the engine's file system directly, so an override set with OverrideImpl is not
// consulted. Every outcome adds one ring entry, and exceptions raised inside the try block end as
// false.
bool Filesystem::TryPopulateJsonTyped(const std::string& filepath, const Type* type, void* obj, const Encoding* encoding) {
    try {
        engine::FileSystem& fs = engine::FileSystem::current();
        if (!fs.fileExists(filepath)) throw FileNotFoundException("File does not exist!", filepath);
        auto bytes = fs.readBytes(filepath);
        DefaultFileSystem::ThrowIfFailed(bytes, filepath);
        StringReader reader(Encoding::DecodeWithBom(bytes.value, encoding ? encoding : S().defaultEncoding));
        // Set only once the bytes are read and decoded: a missing file leaves the previous path,
        // while a file whose JSON fails to populate already counts as the last read.
        S().lastReadPath = filepath;
        if (JsonAuthority::TryPopulateTyped(type, reader, obj)) {
            Record(nullptr);
            return true;
        }
        // The populate call can fail without throwing, so an exception is made here to keep the
        // failure from looking like a success in the ring.
        Record(std::make_exception_ptr(UnanticipatedException(std::string("Some other squelched exception case occurred."))));
        return false;
    } catch (const IOException&) {
        Record(std::current_exception());
    } catch (const UnauthorizedAccessException&) {
        Record(std::current_exception());
    } catch (const SecurityException&) {
        Record(std::current_exception());
    } catch (...) {
        // Any other exception is wrapped rather than stored as it is; InterpretException looks
        // inside the wrapper for the cause.
        Record(std::make_exception_ptr(UnanticipatedException(std::current_exception())));
    }
    return false;
}

bool Filesystem::TryWriteText(const std::string& filepath, const std::string* text, const Encoding* encoding) {
    return CurrentImpl().TryWriteText(filepath, text, encoding);
}

bool Filesystem::TryWriteBinary(const std::string& filepath, const std::vector<uint8_t>& data) {
    IFileSystem& impl = CurrentImpl();
    bool ok = impl.TryWriteBinary(filepath, data);
    RecordsTheChange(impl);
    return ok;
}

bool Filesystem::TryDeletePath(const std::string& path) {
    IFileSystem& impl = CurrentImpl();
    bool ok = impl.TryDeletePath(path);
    RecordsTheChange(impl);
    return ok;
}

bool Filesystem::TryDelete(const FileInfo* file) {
    IFileSystem& impl = CurrentImpl();
    bool ok = impl.TryDelete(file);
    RecordsTheChange(impl);
    return ok;
}

bool Filesystem::TryTouch(const std::string& filepath) {
    IFileSystem& impl = CurrentImpl();
    bool ok = impl.TryTouch(filepath);
    RecordsTheChange(impl);
    return ok;
}

bool Filesystem::TryMakePathTo(const std::string& filepath) {
    IFileSystem& impl = CurrentImpl();
    bool ok = impl.TryMakePathTo(filepath);
    // Only the outcome is recorded; the last modified path stays as it was.
    Record(impl.LastException());
    return ok;
}

void Filesystem::MakePathTo(const std::string& filepath) { CurrentImpl().MakePathTo(filepath); }
bool Filesystem::PathExists(const std::string& path) { return CurrentImpl().PathExists(path); }
std::vector<FileInfo> Filesystem::GetFiles(const std::string& path) { return CurrentImpl().GetFiles(path); }

std::string Filesystem::LastReadPath() { return S().lastReadPath; }
std::string Filesystem::LastModifiedPath() { return S().lastModifiedPath; }
void Filesystem::LastModifiedPath(const std::string* path) { S().lastModifiedPath = path ? *path : std::string(); }

bool Filesystem::TryGetLastModified(FileInfo& file) {
    // With nothing modified yet there is no file to describe: the answer is simply false.
    file = FileInfo(S().lastModifiedPath);
    return file.Exists();
}

bool Filesystem::TryGetLastModified(std::shared_ptr<ICustomFileInfo>& fileInfo) {
    // An empty factory falls back to the default one. A custom factory may return null, which
    // counts as no file.
    const CustomFileInfoFactory& f = S().factoryOverride;
    fileInfo = f ? f(S().lastModifiedPath) : DefaultCustomFileInfoFactory(S().lastModifiedPath);
    return fileInfo && fileInfo->Exists();
}

// Builds a path in the cache folder and creates nothing. An empty name skips the check and gives
// the folder with a trailing slash, while an invalid name is replaced after a warning.
std::string Filesystem::GetTempPath(const std::string& forFilename) {
    std::string name = forFilename;
    if (!name.empty() && !Paths::IsValidFileName(name)) {
        ConsoleContext ctx;
        ctx.Name = "Filesystem";
        MConsole::Warn(typeid(Filesystem), "Provided filename \"" + name +
                                               "\" contains invalid chars. Using \"check_ur_warnings.tmp\" until you fix this.");
        name = "check_ur_warnings.tmp";
    }
    return engine::DataFolder::cache() + "/" + name;
}

std::exception_ptr Filesystem::LastException() {
    return S().ring[static_cast<std::size_t>(S().ringIdx % EXCEPTION_RING_SZ)];
}

void Filesystem::LastException(std::exception_ptr ex) { Record(std::move(ex)); }

// Replaces the newest result in place, so the older entries keep their slots.
void Filesystem::CurrentException(std::exception_ptr ex) {
    S().ring[static_cast<std::size_t>(S().ringIdx % EXCEPTION_RING_SZ)] = std::move(ex);
}

IOResult Filesystem::GetLastIOResult() {
    // Separates "nothing recorded yet" from a null entry, which would otherwise read as Success.
    if (S().ringIdx == 0) return IOResult::None;
    return InterpretException(LastException());
}

// Maps an exception to a coarse code by rethrowing it and letting the handlers sort it. The first
// matching handler wins, so the specific path failures must stay above IOException.
IOResult Filesystem::InterpretException(const std::exception_ptr& ex) {
    if (!ex) return IOResult::Success;
    try {
        std::rethrow_exception(ex);
    } catch (const std::invalid_argument&) {
        return IOResult::PathNotValid;
    } catch (const PathTooLongException&) {
        return IOResult::PathNotValid;
    } catch (const FileNotFoundException&) {
        return IOResult::PathNotFound;
    } catch (const DirectoryNotFoundException&) {
        return IOResult::PathNotFound;
    } catch (const DriveNotFoundException&) {
        return IOResult::PathNotFound;
    } catch (const IOException& io) {
        // The message is lowered first, so the patterns here must be in lower case. "Disk full:
        // a.txt" matches by its start and gives DiskFull; "Operation not permitted" contains "
        // permi" and gives NotPermitted.
        std::string m = engine::toLowerInvariant(io.what());
        auto starts = [&](std::string_view p) { return m.rfind(p, 0) == 0; };
        if (starts("disk full")) return IOResult::DiskFull;
        // This platform says "no space left on device" for the same thing.
        if (m.find("no space left") != std::string::npos) return IOResult::DiskFull;
        if (starts("sharing violation") || starts("win32 io returned 997.")) return IOResult::FileAlreadyInUse;
        if (starts("invalid handle")) return IOResult::NotPermitted;
        if (m.find(" permi") != std::string::npos) return IOResult::NotPermitted;
        return IOResult::UnknownFailure;
    } catch (const UnauthorizedAccessException&) {
        return IOResult::NotPermitted;
    } catch (const SecurityException&) {
        return IOResult::NotPermitted;
    } catch (const FauxException& f) {
        // A wrapper takes the code of its cause, through further wrappers if need be; without a
        // cause the failure stays unknown.
        return f.InnerException() ? InterpretException(f.InnerException()) : IOResult::UnknownFailure;
    } catch (const UnanticipatedException& u) {
        return u.InnerException() ? InterpretException(u.InnerException()) : IOResult::UnknownFailure;
    } catch (...) {
        return IOResult::UnknownFailure;
    }
}

// Searches from the newest entry back to the oldest still held. With skipNulls, successes are
// passed over and an older failure can be returned; without it, only the newest entry counts.
bool Filesystem::TryGetLastException(std::exception_ptr& ex, bool consume, bool skipNulls) {
    ex = nullptr;
    State& s = S();
    // Limits the search to slots that were written: after two records only two are visited, and
    // after six only the last four remain.
    int look = s.ringIdx < EXCEPTION_RING_SZ ? s.ringIdx : EXCEPTION_RING_SZ;
    for (int k = 0; k < look; ++k) {
        // With ringIdx at 6 the slots come out as 2, 1, 0, 3, newest first. Adding the size before
        // the second remainder keeps the index from going negative.
        auto slot = static_cast<std::size_t>(((s.ringIdx - k) % EXCEPTION_RING_SZ + EXCEPTION_RING_SZ) % EXCEPTION_RING_SZ);
        if (s.ring[slot]) {
            ex = s.ring[slot];
            // The slot gets the silenced form, while the caller keeps the exception as it was
            // found.
            if (consume) s.ring[slot] = Exceptions::Silenced(ex);
            return true;
        }
        if (!skipNulls) return false;
    }
    return false;
}

// With the default arguments, a success as the latest record means nothing is logged, even if an
// older failure is still in the ring.
void Filesystem::LogLastException(bool consume, bool skipNulls) {
    std::exception_ptr ex;
    if (TryGetLastException(ex, consume, skipNulls)) MConsole::NFE(ex);
}

}  // namespace Larkspan::Mantle
