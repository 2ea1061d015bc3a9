/*
 * Builds one promotion from a table row and fetches its video and image into the cache folder.
 * Both media share one code path: MediaOf picks the URL, path, ready flag, request and waiting
 * callback for the wanted kind. A Get call answers at once or leaves its callback waiting, and
 * DownloadFile settles that callback from disk, by a download or with a failure. A Get call starts
 * no download itself, so a caller needs DownloadFile as well.
 */
#include "online/crosspromo/CrossPromoData.h"

#include "engine/crypto/Crypto.h"
#include "engine/io/DataFolder.h"
#include "engine/io/Files.h"
#include "framework/core/LsDebug.h"
#include "framework/flight/FlightRowData.h"
#include "online/framework/UrlEscapes.h"

#include <exception>

namespace Larkspan {

namespace {

constexpr const char* TAG = "CrossPromo";

// One or two dashes mark an empty cell; for a media URL this leaves the path unset, which later
// means there is nothing to download.
std::string NoneWhenDash(std::string text) { return text == "-" || text == "--" ? std::string() : text; }

// Splits at each bar and keeps the table's order. For "googleplay|ipad" the first bar is at 10,
// the second name starts at 11 and ends at 15, and start becomes 16, past the size, which ends the
// loop. Names must match exactly; unknown or empty ones are skipped.
std::vector<CrossPromoDevice> Devices(const std::string& cell) {
    std::vector<CrossPromoDevice> devices;
    std::size_t start = 0;
    while (start <= cell.size()) {
        std::size_t bar = cell.find('|', start);
        if (bar == std::string::npos) bar = cell.size();
        const std::string name = cell.substr(start, bar - start);
        if (name == "googleplay") devices.push_back(CrossPromoDevice::GooglePlay);
        else if (name == "iphone") devices.push_back(CrossPromoDevice::iPhone);
        else if (name == "ipod") devices.push_back(CrossPromoDevice::iPod);
        else if (name == "ipad") devices.push_back(CrossPromoDevice::iPad);
        else if (name == "amazon") devices.push_back(CrossPromoDevice::Amazon);
        start = bar + 1;
    }
    return devices;
}

}  // namespace

CrossPromoData::CrossPromoData(const std::string&, const FlightRowData& row)
    : self(std::make_shared<CrossPromoData*>(this)) {
    appName = row.GetValue<std::string>("appName", "");
    title = row.GetValue<std::string>("title", "");
    priority = row.GetValue<int>("priority", 0);
    frequency = row.GetValue<int>("frequency", 0);
    device = Devices(row.GetValue<std::string>("device", ""));
    tagline = NoneWhenDash(row.GetValue<std::string>("tagline", ""));
    videoUrl = UrlUnescaped(NoneWhenDash(row.GetValue<std::string>("videoUrl", "")));
    clickUrl = UrlUnescaped(NoneWhenDash(row.GetValue<std::string>("clickUrl", "")));
    verifySchema = row.GetValue<std::string>("verifySchema", "");
    type = static_cast<CrossPromoType>(row.GetValue<int>("type", 0));
    imageUrl = UrlUnescaped(NoneWhenDash(row.GetValue<std::string>("imageUrl", "")));
    // The path is set even though the file may not exist yet; it has a value exactly when the row
    // has a URL.
    if (!videoUrl.empty()) VideoFilePath = engine::Files::join(engine::DataFolder::cache(), CacheFileName(videoUrl, true));
    if (!imageUrl.empty()) ImageFilePath = engine::Files::join(engine::DataFolder::cache(), CacheFileName(imageUrl, false));
}

// The shared pointer is cleared before the aborts, so a reply that runs during or after them finds
// no row to touch.
CrossPromoData::~CrossPromoData() {
    *self = nullptr;
    // The engine keeps no partial file of an aborted download.
    downloadVideoRequest.abort();
    downloadImageRequest.abort();
}

std::string CrossPromoData::CacheFileName(const std::string& url, bool isVideo) {
    // The suffix keeps a video and an image apart even if both cells hold the same URL.
    return engine::md5HexUpper(url) + (isVideo ? "_promo.mp4" : "_promo.jpg");
}

// The pointers lead into this object, so a Media must not outlive it; the download reply therefore
// asks for a new one.
CrossPromoData::Media CrossPromoData::MediaOf(bool isVideo) {
    if (isVideo) return {&videoUrl, &VideoFilePath, &IsVideoReady, &downloadVideoRequest, &getVideoCallback};
    return {&imageUrl, &ImageFilePath, &IsImageReady, &downloadImageRequest, &getImageCallback};
}

void CrossPromoData::GetVideoFilePath(FileCallback callback) { GetFilePath(true, std::move(callback)); }
void CrossPromoData::GetImageFilePath(FileCallback callback) { GetFilePath(false, std::move(callback)); }

void CrossPromoData::GetFilePath(bool isVideo, FileCallback callback) {
    Media media = MediaOf(isVideo);
    // The ready flag is set only by DownloadFile or its reply. A file left by an earlier run is
    // thus not reported until DownloadFile has been called.
    if (*media.ready && media.path->has_value()) {
        if (callback) callback(true, **media.path);
        return;
    }
    *media.callback = std::move(callback);
}

void CrossPromoData::DownloadFile() {
    DownloadFile(true);
    DownloadFile(false);
}

void CrossPromoData::DownloadFile(bool isVideo) {
    Media media = MediaOf(isVideo);
    if (!media.path->has_value()) {
        // Moved out and cleared before the call, so a callback that registers another one does not
        // have it wiped afterwards.
        FileCallback callback = std::move(*media.callback);
        *media.callback = nullptr;
        if (callback) callback(false, "");
        return;
    }
    if (engine::Files::exists(**media.path)) {
        *media.ready = true;
        if (*media.callback) (*media.callback)(true, **media.path);
        return;
    }
    // A second call while a download runs starts it afresh, leaving one request per medium; the
    // waiting callback stays for the new one.
    media.request->abort();
    try {
        StartDownloadFile(isVideo);
    } catch (const std::exception& e) {
        *media.request = {};
        LsDebug::LogError(TAG, std::string("CrossPromoData.DownloadFile: error=") + e.what());
        FileCallback callback = std::move(*media.callback);
        *media.callback = nullptr;
        if (callback) callback(false, e.what());
    }
}

void CrossPromoData::StartDownloadFile(bool isVideo) {
    Media media = MediaOf(isVideo);
    const std::string path = **media.path;
    std::weak_ptr<CrossPromoData*> owner = self;
    // downloadTo writes beside the file and renames it into place only on success.
    *media.request = engine::WebRequest::get(*media.url).downloadTo(path).send([owner, isVideo, path](const engine::WebResponse& response) {
        // The lock fails once the row is gone, and the inner pointer is null while it is being
        // destroyed; both must be checked before use.
        std::shared_ptr<CrossPromoData*> alive = owner.lock();
        if (!alive || !*alive) return;
        CrossPromoData& data = **alive;
        Media done = data.MediaOf(isVideo);
        // A reply without an error is not enough: the file must also be at its final path before
        // it is announced.
        const bool success = response.error.empty() && engine::Files::exists(path);
        *done.ready = success;
        FileCallback callback = std::move(*done.callback);
        *done.callback = nullptr;
        *done.request = {};
        // Runs last, from local copies, because the callback may release the row. On failure it
        // still gets the intended path, so success must be checked first.
        if (callback) callback(success, path);
    });
}

}  // namespace Larkspan
