/*
 * Turns catalogue keys into loaded assets, templates and scenes, and keeps a disk cache of the
 * remote files they need. A request creates an operation, waits in whenReady until a catalogue is
 * in force, brings missing files in through fetchAll and then finishes the operation its handle
 * points to. Loads of one key share a counted record, and downloads of one file share a transfer.
 * All of this lives in a single static state without locks, and deferred steps go through
 * MainThreadQueue. Callbacks may call back into this code, so records are updated and waiter lists
 * moved out before waiters run.
 */
#include "engine/assets/Assets.h"

// Index of this file
// [SECTION] state
// [SECTION] operations
// [SECTION] the bundle cache
// [SECTION] downloads
// [SECTION] initialisation
// [SECTION] sizes and dependency downloads
// [SECTION] catalogue updates
// [SECTION] loads by key
// [SECTION] scenes

#include <cctype>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "engine/assets/TemplateRegistry.h"
#include "engine/core/ProcessRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/crypto/Crypto.h"
#include "engine/http/WebRequest.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "engine/io/Resources.h"
#include "engine/json/Json.h"
#include "engine/log/Log.h"
#include "engine/loop/MainThreadQueue.h"
#include "engine/render/Png.h"
#include "engine/ui/Sprite.h"

namespace engine {

// [SECTION] state

namespace {

constexpr const char* kCacheFolder = "content";
// Holds the MD5 of the built-in catalogue that was in place when the downloaded one was saved.
// finishInitialising compares the two to decide whether the download still applies.
constexpr const char* kBaseFile = "catalogue.base";
constexpr const char* kRemoteHashFile = "catalogue.hash";
// Added to a cache file's name while its transfer runs. The final name appears only after
// acceptDownload has checked the content, so isCached never takes a half-written file for a
// bundle.
constexpr const char* kPartSuffix = ".part";
// Long enough for a large bundle on a slow phone line, short enough that a stalled server ends.
constexpr int kDownloadTimeoutSeconds = 300;
constexpr int kCatalogueTimeoutSeconds = 30;

using Done = std::function<void(const std::string& error)>;

// A key whose asset is loaded or loading.
struct Loaded {
    // A new record starts as Loading with nobody waiting, and loadShared reads that pair as a load
    // that has not been started yet.
    enum class State { Loading, Loaded, Failed } state = State::Loading;
    // One for each load by key whose operation has not been released. A failed load counts too, so
    // its handle also has to be released for the record to go.
    int references = 0;
    // The type is erased so that one map serves all asset kinds. The shared pointer still
    // remembers how to destroy the real object.
    std::shared_ptr<const void> value;
    std::string error;
    std::vector<std::function<void()>> waiting;
};

// Callers waiting for one remote file.
struct Download {
    std::vector<Done> waiters;
};

struct AssetState {
    enum class Init { None, Running, Ready, Failed } init = Init::None;
    std::string initError;
    std::string contentFolder;
    std::string cacheFolder;
    bool cacheReady = false;
    std::optional<Catalogue> catalogue;
    // Of the content folder's catalogue, whichever catalogue is in force.
    std::string builtInHash;
    // Work queued while initialisation runs. finishInitialising runs it on failure as well, and
    // each item then checks the outcome for itself.
    std::vector<std::function<void()>> whenReady;
    std::map<std::string, Loaded, std::less<>> loaded;
    std::map<std::string, Download> downloads;  // by cache file name
    // Operations of scene loads, held weakly so that this list does not keep them alive. Expired
    // and released ones are dropped the next time a scene unloads.
    std::vector<std::weak_ptr<detail::TypedAssetOperation<Scene>>> scenes;
    ScopedConnection sceneUnloaded;
};

// Callbacks that run later call this again instead of keeping a reference to a record, because
// records can be erased in between and a test reset replaces the whole content.
AssetState& state() {
    static AssetState s;
    static ResetOnTestReset reset{"engine.Assets", [] { s = AssetState{}; }};
    return s;
}

}  // namespace

// [SECTION] operations

namespace detail {

void AssetOperation::finish(bool succeeded, std::string error) {
    // The first outcome stands; a later finish changes nothing and runs no callbacks.
    if (m_Status != Status::Running) return;
    m_Status = succeeded ? Status::Succeeded : Status::Failed;
    m_Error = std::move(error);
    while (!callbacks.empty() && !m_Released) {
        // Moved out before the call because the callback may release the handle. That clears the
        // vector, which would otherwise destroy the function while it is running. The loop
        // condition then ends the round, so the remaining callbacks do not run.
        auto callback = std::move(callbacks.front());
        callbacks.erase(callbacks.begin());
        callback();
    }
    if (m_AutoRelease && !m_Released) release();
}

bool AssetOperation::release() {
    if (m_Released) return false;
    // Set before onRelease runs, so a release reached again from inside it returns false instead
    // of giving the hold back twice.
    m_Released = true;
    callbacks.clear();
    if (auto give = std::exchange(onRelease, nullptr)) give();
    return true;
}

void reportSecondRelease() { Log::error("An asset handle was released that is not valid (released already, or never set)"); }

}  // namespace detail

namespace {

template <class R>
std::shared_ptr<detail::TypedAssetOperation<R>> newOperation() {
    return std::make_shared<detail::TypedAssetOperation<R>>();
}

void fail(const std::shared_ptr<detail::AssetOperation>& op, const std::string& error) {
    Log::error("Assets: " + error);
    op->finish(false, error);
}

// Failures found inside the call still complete on a later frame, as every operation does.
void failLater(std::shared_ptr<detail::AssetOperation> op, std::string error) {
    MainThreadQueue::post([op = std::move(op), error = std::move(error)] { fail(op, error); });
}

// Runs `work` once the catalogue is in force (at once when it is); fails the operation when
// there is none.
void whenReady(std::shared_ptr<detail::AssetOperation> op, std::function<void()> work) {
    // The operation and the work are both kept by the queued closure, so a request made during
    // initialisation survives until the outcome is known. Work may therefore run inside this call
    // or much later, and must not depend on which.
    AssetState& s = state();
    switch (s.init) {
        case AssetState::Init::Ready: work(); return;
        case AssetState::Init::Running:
            s.whenReady.push_back([op = std::move(op), work = std::move(work)] {
                if (state().init == AssetState::Init::Ready)
                    work();
                else
                    fail(op, "the asset system has no catalogue: " + state().initError);
            });
            return;
        case AssetState::Init::None: failLater(std::move(op), "the asset system is not initialised"); return;
        case AssetState::Init::Failed:
            failLater(std::move(op), "the asset system has no catalogue: " + s.initError);
            return;
    }
}

// Needs a catalogue in force, which callers get by running inside whenReady. The pointer leads
// into that catalogue, and updateCatalogues replaces it, so anything that outlives the current
// call has to copy the key or the entry. On null the operation's failure is already queued and the
// caller just returns.
const CatalogueEntry* lookUp(const std::shared_ptr<detail::AssetOperation>& op, std::string_view key) {
    const CatalogueEntry* entry = state().catalogue->find(key);
    if (!entry) failLater(op, "no asset has the key \"" + std::string(key) + "\"");
    return entry;
}

// [SECTION] the bundle cache

// Cache names come from a digest of the file and its version, never from the catalogue's text
// itself, so no entry can name a path outside the cache.
std::string cacheName(const CatalogueEntry& entry) {
    // The version is part of the name, so a changed file gets a new cache file instead of
    // overwriting the old one. With no hash the size stands in: file "a.bin" of 120 bytes is named
    // by the digest of "a.bin|120".
    return md5Hex(entry.file + "|" + (entry.hash.empty() ? std::to_string(entry.size) : entry.hash)) + ".bundle";
}

std::string cachePath(const std::string& name) { return Files::join(state().cacheFolder, name); }

bool isCached(const CatalogueEntry& entry) {
    // Only presence and size are compared, which is cheap enough to repeat for each entry. The
    // hash is compared once, in acceptDownload, before the file gets its final name.
    auto size = FileSystem::current().fileSize(cachePath(cacheName(entry)));
    return size.ok() && static_cast<int64_t>(size.value) == entry.size;
}

// Where a key's own file is read from.
std::string filePath(const CatalogueEntry& entry) {
    return entry.remote ? cachePath(cacheName(entry)) : Files::join(state().contentFolder, entry.file);
}

int cleanCache() {
    AssetState& s = state();
    // The two catalogue files live in the same folder as the bundles, so they must be listed here
    // or the clean-up would remove a downloaded update.
    std::set<std::string> keep{Assets::kCatalogueFile, kBaseFile};
    if (s.catalogue)
        for (const auto& [key, entry] : s.catalogue->entries())
            if (entry.remote) keep.insert(cacheName(entry));
    // A transfer in progress still writes to its part file. Its name is kept even when the
    // catalogue in force no longer has the entry.
    for (const auto& [name, download] : s.downloads) keep.insert(name + kPartSuffix);
    auto files = Files::listFiles(s.cacheFolder);
    if (!files) return 0;
    int removed = 0;
    for (const std::string& name : files.value) {
        if (keep.count(name)) continue;
        if (Files::deleteFile(cachePath(name)))
            ++removed;
        else
            Log::warning("Assets: could not remove " + name + " from the bundle cache");
    }
    return removed;
}

// [SECTION] downloads

// The download's outcome: empty when the file is in the cache, whole and as the catalogue says.
std::string acceptDownload(const CatalogueEntry& entry, const std::string& part, const WebResponse& response) {
    if (!response.isSuccess())
        return "the download of \"" + entry.key + "\" failed: " + std::to_string(response.code) + " " + response.error;
    auto bytes = Files::readBytes(part);
    if (!bytes) return "the download of \"" + entry.key + "\" cannot be read: " + bytes.message;
    // The size is compared first, which catches a cut-off transfer even for entries that carry no
    // hash.
    if (static_cast<int64_t>(bytes.value.size()) != entry.size)
        return "the download of \"" + entry.key + "\" has " + std::to_string(bytes.value.size()) + " bytes, not " +
               std::to_string(entry.size);
    if (!entry.hash.empty() &&
        md5Hex(std::string_view(reinterpret_cast<const char*>(bytes.value.data()), bytes.value.size())) != entry.hash)
        return "the download of \"" + entry.key + "\" does not match its hash";
    const FileStatus moved = Files::moveFile(part, cachePath(cacheName(entry)));
    if (!moved) return "the download of \"" + entry.key + "\" cannot enter the cache: " + moved.message;
    return {};
}

// Lets fetch report an immediate refusal after it has returned, so its caller never sees done run
// inside the call.
void doneLater(Done done, std::string error) {
    MainThreadQueue::post([done = std::move(done), error = std::move(error)] { done(error); });
}

// Brings one remote file into the cache; downloads of the same file share one transfer.
void fetch(const CatalogueEntry& entry, Done done) {
    AssetState& s = state();
    if (!s.cacheReady) return doneLater(std::move(done), "the bundle cache is not ready");
    if (s.catalogue->server().empty())
        return doneLater(std::move(done), "no content server serves \"" + entry.key + "\"");
    const std::string name = cacheName(entry);
    // The first caller for a name creates the record and starts the transfer; later callers only
    // add themselves to the waiters. If 3 loads need the same bundle, one request is sent and its
    // callback answers all 3.
    auto [it, fresh] = s.downloads.try_emplace(name);
    it->second.waiters.push_back(std::move(done));
    if (!fresh) return;
    const std::string part = cachePath(name) + kPartSuffix;
    const std::string url = s.catalogue->server() + "/" + entry.file;
    WebRequest::get(url).setTimeout(kDownloadTimeoutSeconds).downloadTo(part).send(
        [entry, name, part](const WebResponse& response) {
            std::string error = acceptDownload(entry, part, response);
            if (!error.empty() && Files::exists(part)) Files::deleteFile(part);
            auto found = state().downloads.find(name);
            if (found == state().downloads.end()) return;
            // The waiters are taken out and the record erased before they run. A waiter may ask
            // for the same file again, and that has to start a new transfer rather than join a
            // list that is already being answered.
            std::vector<Done> waiters = std::move(found->second.waiters);
            state().downloads.erase(found);
            for (Done& waiter : waiters) waiter(error);
        });
}

// Brings every remote file of the entries into the cache, one after the other.
void fetchAll(std::vector<CatalogueEntry> pending, Done done) {
    while (!pending.empty() && (!pending.back().remote || isCached(pending.back()))) pending.pop_back();
    // Reached at once when nothing is missing, so done can run inside the call. Callers that
    // promise a later completion have to post it themselves.
    if (pending.empty()) return done({});
    CatalogueEntry next = pending.back();
    pending.pop_back();
    // The rest of the list travels inside the callback, so one file is in transfer per list at a
    // time. The first error ends the chain and reaches done; files fetched before it stay in the
    // cache.
    fetch(next, [pending = std::move(pending), done = std::move(done)](const std::string& error) mutable {
        if (!error.empty()) return done(error);
        fetchAll(std::move(pending), std::move(done));
    });
}

std::vector<CatalogueEntry> needs(std::string_view key) {
    std::vector<CatalogueEntry> out;
    // Reversed, so fetchAll takes them from the back in catalogue order.
    auto closure = state().catalogue->closure(key);
    // Entries are copied because a download can outlast the catalogue they came from.
    for (auto it = closure.rbegin(); it != closure.rend(); ++it) out.push_back(**it);
    return out;
}

// [SECTION] initialisation

void finishInitialising(const std::shared_ptr<detail::TypedAssetOperation<bool>>& op) {
    AssetState& s = state();
    const FileStatus cache = Files::createDirectories(s.cacheFolder);
    // A cache that cannot open does not fail initialisation: assets from the content folder still
    // load, while fetch refuses remote files with an error.
    s.cacheReady = cache.ok();
    if (!s.cacheReady) Log::error("Assets: the bundle cache cannot open: " + cache.message);

    auto builtIn = Files::readText(Files::join(s.contentFolder, Assets::kCatalogueFile));
    std::string error;
    if (!builtIn) {
        error = "no catalogue in " + s.contentFolder + ": " + builtIn.message;
    } else {
        s.builtInHash = md5Hex(builtIn.value);
        // An update counts only for the catalogue it was downloaded over: an app update that
        // ships a newer catalogue starts from that one.
        auto base = Files::readText(cachePath(kBaseFile));
        auto updated = Files::readText(cachePath(Assets::kCatalogueFile));
        // Suppose the built-in catalogue had hash A when an update was saved, so the base file
        // holds A. After an app update ships hash B, A and B differ, the saved catalogue is passed
        // over and the built-in one is parsed below.
        if (base && updated && base.value == s.builtInHash) {
            auto parsed = Catalogue::parse(updated.value);
            if (parsed)
                s.catalogue = std::move(*parsed);
            else
                Log::warning("Assets: the downloaded catalogue is unusable, the built-in one serves: " + parsed.error());
        }
        if (!s.catalogue) {
            auto parsed = Catalogue::parse(builtIn.value);
            if (parsed)
                s.catalogue = std::move(*parsed);
            else
                error = parsed.error();
        }
    }
    // The state is set before anything is told, so callbacks that request assets already find
    // Ready or Failed. The handle from initialize completes first, then the queued requests run.
    s.init = error.empty() ? AssetState::Init::Ready : AssetState::Init::Failed;
    s.initError = error;
    if (error.empty()) {
        op->value = true;
        op->finish(true);
    } else {
        fail(op, error);
    }
    // The list is swapped out first, so a request made by one of these items cannot change the
    // vector being walked.
    for (auto& waiting : std::exchange(s.whenReady, {})) waiting();
}

void autoReleaseUnloadedScenes(Scene unloaded);

}  // namespace

AssetHandle<bool> Assets::initialize(AssetSettings settings) {
    auto op = newOperation<bool>();
    AssetState& s = state();
    // While running or ready, a further call only waits for the existing result and its settings
    // are ignored. After a failure the call starts over with the new settings.
    if (s.init != AssetState::Init::None && s.init != AssetState::Init::Failed) {
        whenReady(op, [op] {
            op->value = true;
            MainThreadQueue::post([op] { op->finish(true); });
        });
        return AssetHandle<bool>(op);
    }
    // Set now and not in the posted step, so loads requested later in the same frame are queued
    // instead of failing as not initialised.
    s.init = AssetState::Init::Running;
    s.contentFolder = settings.contentFolder.empty() ? Files::join(Resources::folder(), "content") : settings.contentFolder;
    s.cacheFolder = Files::join(DataFolder::cache(), kCacheFolder);
    s.sceneUnloaded = SceneManager::addSceneUnloaded([](Scene scene) { autoReleaseUnloadedScenes(scene); });
    MainThreadQueue::post([op] { finishInitialising(op); });
    return AssetHandle<bool>(op);
}

bool Assets::initialized() { return state().init == AssetState::Init::Ready; }

bool Assets::cacheReady() { return state().cacheReady; }

const Catalogue* Assets::catalogue() {
    auto& catalogue = state().catalogue;
    return catalogue ? &*catalogue : nullptr;
}

// [SECTION] sizes and dependency downloads

AssetHandle<int64_t> Assets::getDownloadSize(std::string_view key) {
    auto op = newOperation<int64_t>();
    whenReady(op, [op, key = std::string(key)] {
        if (!lookUp(op, key)) return;
        // The sum is worked out a step later, so the catalogue is tested again. If a key needs
        // remote files of 300 and 500 bytes and the first is cached, the result is 500; files from
        // the content folder add nothing.
        MainThreadQueue::post([op, key] {
            int64_t bytes = 0;
            if (state().catalogue)
                for (const CatalogueEntry& entry : needs(key))
                    if (entry.remote && !isCached(entry)) bytes += entry.size;
            op->value = bytes;
            op->finish(true);
        });
    });
    return AssetHandle<int64_t>(op);
}

AssetHandle<bool> Assets::downloadDependencies(std::string_view key) {
    auto op = newOperation<bool>();
    whenReady(op, [op, key = std::string(key)] {
        if (!lookUp(op, key)) return;
        // Started on the next frame, so even a key with nothing to fetch completes later.
        MainThreadQueue::post([op, key] {
            fetchAll(needs(key), [op](const std::string& error) {
                if (!error.empty()) return fail(op, error);
                op->value = true;
                op->finish(true);
            });
        });
    });
    return AssetHandle<bool>(op);
}

// [SECTION] catalogue updates

namespace {

void fetchText(const std::string& url, std::function<void(const WebResponse&)> done) {
    WebRequest::get(url).setTimeout(kCatalogueTimeoutSeconds).send(std::move(done));
}

// A hash file often ends in a line break. Untrimmed, "ab12\n" would differ from "ab12" and an
// unchanged catalogue would look like a new one.
std::string trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

std::string transportError(const char* what, const WebResponse& response) {
    return std::string(what) + " failed: " + std::to_string(response.code) + " " + response.error;
}

// The server's catalogue text, checked against the hash beside it, or why not.
void fetchCatalogue(std::function<void(Outcome<std::string> text)> done) {
    // Copied because the second request is built in a later callback, when the catalogue could
    // have been replaced.
    const std::string server = state().catalogue->server();
    fetchText(server + "/" + kRemoteHashFile, [server, done = std::move(done)](const WebResponse& hash) {
        if (!hash.isSuccess()) return done(Outcome<std::string>::failure(transportError("the catalogue hash", hash)));
        fetchText(server + "/" + Assets::kCatalogueFile,
                  [expected = trimmed(hash.body), done](const WebResponse& catalogue) {
                      if (!catalogue.isSuccess())
                          return done(Outcome<std::string>::failure(transportError("the catalogue download", catalogue)));
                      if (md5Hex(catalogue.body) != expected)
                          return done(Outcome<std::string>::failure("the downloaded catalogue does not match its hash"));
                      done(catalogue.body);
                  });
    });
}

}  // namespace

AssetHandle<std::vector<std::string>> Assets::checkForCatalogueUpdates() {
    auto op = newOperation<std::vector<std::string>>();
    whenReady(op, [op] {
        const std::string server = state().catalogue->server();
        // Without a server there is nothing to compare with, so the check succeeds with an empty
        // list, the same answer as for an up-to-date catalogue.
        if (server.empty()) {
            MainThreadQueue::post([op] { op->finish(true); });
            return;
        }
        fetchText(server + "/" + kRemoteHashFile, [op](const WebResponse& response) {
            if (!response.isSuccess()) return fail(op, transportError("the catalogue check", response));
            if (state().catalogue && trimmed(response.body) != state().catalogue->hash())
                op->value = {kCatalogueName};
            op->finish(true);
        });
    });
    return AssetHandle<std::vector<std::string>>(op);
}

AssetHandle<std::vector<std::string>> Assets::updateCatalogues(std::vector<std::string> catalogues, bool clean,
                                                               bool autoRelease) {
    auto op = newOperation<std::vector<std::string>>();
    op->setAutoRelease(autoRelease);
    whenReady(op, [op, catalogues = std::move(catalogues), clean] {
        // Names are checked before any request goes out, so one unknown name fails the whole call
        // and leaves the catalogue in force untouched.
        for (const std::string& name : catalogues)
            if (name != kCatalogueName) return failLater(op, "there is no catalogue \"" + name + "\" to update");
        if (catalogues.empty() || state().catalogue->server().empty()) {
            MainThreadQueue::post([op] { op->finish(true); });
            return;
        }
        fetchCatalogue([op, clean](Outcome<std::string> text) {
            if (!text) return fail(op, text.error());
            // Parsed before anything is written or replaced, so a text that does not parse leaves
            // both the saved and the current catalogue as they were.
            auto parsed = Catalogue::parse(*text);
            if (!parsed) return fail(op, "the downloaded catalogue is unusable: " + parsed.error());
            AssetState& s = state();
            FileStatus written = Files::writeText(cachePath(kCatalogueFile), *text);
            // The base hash goes second, and only if the catalogue was written. In the other
            // order, a failed catalogue write after an app update could pair an older download
            // with the new built-in hash, and the next start would accept it.
            if (written) written = Files::writeText(cachePath(kBaseFile), s.builtInHash);
            if (!written) Log::warning("Assets: the new catalogue serves this run only: " + written.message);
            s.catalogue = std::move(*parsed);
            // Cleaning comes after the switch because cleanCache keeps what the catalogue in force
            // names. Before it, the old bundles would be the ones kept.
            if (clean) cleanCache();
            op->value = {kCatalogueName};
            op->finish(true);
        });
    });
    return AssetHandle<std::vector<std::string>>(op);
}

AssetHandle<bool> Assets::cleanBundleCache() {
    auto op = newOperation<bool>();
    whenReady(op, [op] {
        MainThreadQueue::post([op] {
            cleanCache();
            op->value = true;
            op->finish(true);
        });
    });
    return AssetHandle<bool>(op);
}

// [SECTION] loads by key

namespace {

template <class T>
constexpr AssetKind kindOf();
template <>
constexpr AssetKind kindOf<TextAsset>() {
    return AssetKind::Text;
}
template <>
constexpr AssetKind kindOf<DataAsset>() {
    return AssetKind::Data;
}
template <>
constexpr AssetKind kindOf<Sprite>() {
    return AssetKind::Sprite;
}

Outcome<std::shared_ptr<const void>> readSprite(const CatalogueEntry& entry) {
    using Result = Outcome<std::shared_ptr<const void>>;
    auto bytes = Files::readBytes(filePath(entry));
    if (!bytes) return Result::failure("\"" + entry.key + "\" cannot be read: " + bytes.message);
    auto texture =
        Png::decode(std::string_view(reinterpret_cast<const char*>(bytes.value.data()), bytes.value.size()));
    if (!texture) return Result::failure("\"" + entry.key + "\" is no picture: " + texture.error());
    (*texture)->setName(entry.key);
    return Result(Sprite::fromTexture(entry.key, *texture));
}

// A built template, destroyed when the last reference of its key goes.
struct LoadedTemplate {
    // A handle and not an owner; the destructor destroys the object. Copying is deleted so that
    // two holders cannot both do that.
    Handle<SceneObject> root;
    explicit LoadedTemplate(SceneObject* made) : root(made) {}
    ~LoadedTemplate() { Object::destroyImmediate(root.get()); }
    LoadedTemplate(const LoadedTemplate&) = delete;
    LoadedTemplate& operator=(const LoadedTemplate&) = delete;
};

Outcome<std::shared_ptr<const void>> buildTemplate(const CatalogueEntry& entry) {
    using Result = Outcome<std::shared_ptr<const void>>;
    const TemplateRegistry::Builder* builder = TemplateRegistry::find(entry.builder);
    if (!builder)
        return Result::failure("no template builder \"" + entry.builder + "\" is registered for \"" + entry.key + "\"");
    // Owned before the builder runs, so an early return through the catch destroys the object
    // along with whatever was already built under it.
    auto made = std::make_shared<const LoadedTemplate>(SceneObject::createTemplate(entry.key));
    try {
        (*builder)(*made->root);
    } catch (const std::exception& e) {
        // The half-built template goes with `made`.
        return Result::failure("the template builder of \"" + entry.key + "\" failed: " + e.what());
    }
    return Result(std::shared_ptr<const void>(made));
}

Outcome<std::shared_ptr<const void>> readAsset(const CatalogueEntry& entry) {
    using Result = Outcome<std::shared_ptr<const void>>;
    // Sprites are binary and templates are built by code, so both branch off before the file is
    // read as text.
    if (entry.kind == AssetKind::Sprite) return readSprite(entry);
    if (entry.kind == AssetKind::Template) return buildTemplate(entry);
    auto text = Files::readText(filePath(entry));
    if (!text) return Result::failure("\"" + entry.key + "\" cannot be read: " + text.message);
    switch (entry.kind) {
        case AssetKind::Text:
            return Result(std::make_shared<const TextAsset>(TextAsset{entry.key, std::move(text.value)}));
        case AssetKind::Data: {
            auto data = Json::parse(text.value);
            if (!data) return Result::failure("\"" + entry.key + "\" is not JSON: " + data.error());
            return Result(std::make_shared<const DataAsset>(DataAsset{entry.key, entry.type, std::move(*data)}));
        }
        default: return Result::failure("\"" + entry.key + "\" is no asset to load");
    }
}

void dropReference(const std::string& key) {
    auto& loaded = state().loaded;
    auto it = loaded.find(key);
    if (it == loaded.end()) return;
    // A load still running keeps its record until it completes, then goes if nobody holds it.
    if (--it->second.references <= 0 && it->second.state != Loaded::State::Loading) loaded.erase(it);
}

void completeLoad(const std::string& key, Outcome<std::shared_ptr<const void>> result) {
    // The record may hold zero references here when every caller released during the load. It was
    // kept for this moment and is erased below.
    auto& loaded = state().loaded;
    auto it = loaded.find(key);
    if (it == loaded.end()) return;
    Loaded& record = it->second;
    if (result) {
        record.state = Loaded::State::Loaded;
        record.value = std::move(*result);
    } else {
        record.state = Loaded::State::Failed;
        record.error = result.error();
        Log::error("Assets: " + record.error);
    }
    // Waiters can release their handles, which may erase the record through dropReference. The
    // list is therefore moved out, and record is not touched once they start running.
    auto waiting = std::exchange(record.waiting, {});
    if (record.references <= 0) loaded.erase(it);
    for (auto& waiter : waiting) waiter();
}

void startLoad(const CatalogueEntry& entry) {
    // The entry is captured by value, so the load finishes with the data it started from even if
    // the catalogue changes. Reading is posted, so a load with nothing to fetch still completes
    // after the call that started it.
    fetchAll(needs(entry.key), [entry](const std::string& error) {
        if (!error.empty()) return completeLoad(entry.key, Outcome<std::shared_ptr<const void>>::failure(error));
        MainThreadQueue::post([entry] { completeLoad(entry.key, readAsset(entry)); });
    });
}

}  // namespace

namespace {

// One load of a key of `kind`, sharing the key's record with every other load of it; `result`
// turns the record's value into what the handle gives.
template <class R>
AssetHandle<R> loadShared(std::string_view key, AssetKind kind, R (*result)(const std::shared_ptr<const void>&)) {
    auto op = newOperation<R>();
    whenReady(op, [op, key = std::string(key), kind, result] {
        const CatalogueEntry* entry = lookUp(op, key);
        if (!entry) return;
        if (entry->kind != kind)
            return failLater(op, "\"" + key + "\" is a " + std::string(assetKindName(entry->kind)) + " asset, not " +
                                     std::string(assetKindName(kind)));
        Loaded& record = state().loaded[key];
        // Counted before the outcome is known and paired with onRelease on the next line. Each
        // operation gives back exactly the one reference it took.
        ++record.references;
        op->onRelease = [key] { dropReference(key); };
        // Held weakly, so the record's waiting list does not keep an operation alive. The record
        // is looked up again by key because it may have been erased by the time this runs.
        auto deliver = [weak = std::weak_ptr(op), key, result] {
            auto op = weak.lock();
            if (!op) return;
            auto it = state().loaded.find(key);
            if (it != state().loaded.end() && it->second.state == Loaded::State::Loaded) {
                op->value = result(it->second.value);
                op->finish(true);
            } else {
                op->finish(false, it != state().loaded.end() ? it->second.error : "the load was given up");
            }
        };
        // An asset already in memory is delivered inside the call, so the handle can be done on
        // return and onCompleted then runs its callback at once.
        if (record.state == Loaded::State::Loaded) return deliver();
        // A failed record is tried again; one still loading takes the caller along.
        const bool running = record.state == Loaded::State::Loading && !record.waiting.empty();
        // Whether a load is running was read before this caller joined the list. A first caller
        // finds it empty and starts the load, a second finds one waiter and only joins. After a
        // failure completeLoad has emptied it, so the next caller starts again.
        record.state = Loaded::State::Loading;
        record.error.clear();
        record.waiting.push_back(std::move(deliver));
        if (!running) startLoad(*entry);
    });
    return AssetHandle<R>(op);
}

template <class T>
std::shared_ptr<const T> asShared(const std::shared_ptr<const void>& value) {
    // The result shares ownership with the record, so an asset someone still holds outlives the
    // release of its last reference.
    return std::static_pointer_cast<const T>(value);
}

Handle<SceneObject> asTemplate(const std::shared_ptr<const void>& value) {
    // Unlike asShared, this gives out a handle without ownership. The template object is destroyed
    // when the record goes, even if copies of the handle remain.
    return std::static_pointer_cast<const LoadedTemplate>(value)->root;
}

}  // namespace

template <class T>
AssetHandle<std::shared_ptr<const T>> Assets::loadAsset(std::string_view key) {
    return loadShared<std::shared_ptr<const T>>(key, kindOf<T>(), &asShared<T>);
}

// The body of loadAsset is in this source file, so callers elsewhere can link only against the
// types instantiated here. A new asset type needs a kindOf specialisation and a line here.
template AssetHandle<std::shared_ptr<const TextAsset>> Assets::loadAsset<TextAsset>(std::string_view);
template AssetHandle<std::shared_ptr<const DataAsset>> Assets::loadAsset<DataAsset>(std::string_view);
template AssetHandle<std::shared_ptr<const Sprite>> Assets::loadAsset<Sprite>(std::string_view);

AssetHandle<Handle<SceneObject>> Assets::loadTemplate(std::string_view key) {
    return loadShared<Handle<SceneObject>>(key, AssetKind::Template, &asTemplate);
}

int Assets::referenceCount(std::string_view key) {
    auto it = state().loaded.find(key);
    return it == state().loaded.end() ? 0 : it->second.references;
}

// [SECTION] scenes

namespace {

void autoReleaseUnloadedScenes(Scene unloaded) {
    auto& scenes = state().scenes;
    for (auto it = scenes.begin(); it != scenes.end();) {
        auto op = it->lock();
        if (op && op->value == unloaded && !op->released()) {
            // Clearing this first makes the release mark the handle invalid without asking for a
            // second unload of the same scene.
            op->onRelease = nullptr;  // it is gone already
            op->release();
        }
        it = (!op || op->released()) ? scenes.erase(it) : it + 1;
    }
}

}  // namespace

AssetHandle<Scene> Assets::loadScene(std::string_view key, LoadSceneMode mode) {
    auto op = newOperation<Scene>();
    whenReady(op, [op, key = std::string(key), mode] {
        const CatalogueEntry* entry = lookUp(op, key);
        if (!entry) return;
        if (entry->kind != AssetKind::Scene)
            return failLater(op, "\"" + key + "\" is a " + std::string(assetKindName(entry->kind)) + " asset, not a scene");
        if (!SceneRegistry::has(entry->builder))
            return failLater(op, "no scene builder \"" + entry->builder + "\" is registered for \"" + key + "\"");
        state().scenes.push_back(op);
        // The closure is stored in the operation itself, so a strong pointer here would form a
        // cycle and keep the operation alive.
        op->onRelease = [weak = std::weak_ptr(op)] {
            auto op = weak.lock();
            if (op && op->value.isLoaded()) SceneManager::unloadSceneAsync(op->value);
        };
        fetchAll(needs(key), [op, builder = entry->builder, mode](const std::string& error) {
            if (!error.empty()) return fail(op, error);
            auto load = SceneManager::loadSceneAsync(builder, mode, [op](Scene scene) {
                op->value = scene;
                op->finish(true);
            });
            // Only failure is handled here, since success arrives through the scene callback
            // above, which also supplies the value.
            load->onCompleted([op, builder](AsyncOperation& done) {
                if (done.failed()) fail(op, "the scene \"" + builder + "\" did not load");
            });
        });
    });
    return AssetHandle<Scene>(op);
}

}  // namespace engine
