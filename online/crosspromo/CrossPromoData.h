#pragma once

#include "engine/http/WebRequest.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Larkspan {

class FlightRowData;

enum class CrossPromoType : int { TitleScreen = 0, WinScreen = 1, Other = 2, Interstitial = 3, Banner = 4 };
enum class CrossPromoDevice : int { GooglePlay = 0, iPhone = 1, iPod = 2, iPad = 3, Amazon = 4 };

// One promoted app of the table "games", with its video and image cached on demand in the app's
// cache folder under the MD5 of their URL, so the same URL in two rows shares one file.
class CrossPromoData {
public:
    using FileCallback = std::function<void(bool success, const std::string& path)>;

    CrossPromoData(const std::string& key, const FlightRowData& row);
    CrossPromoData(const CrossPromoData&) = delete;
    CrossPromoData& operator=(const CrossPromoData&) = delete;
    ~CrossPromoData();

    // At once when the file is ready; otherwise at the end of the next download (a later
    // callback replaces a waiting one).
    void GetVideoFilePath(FileCallback callback);
    void GetImageFilePath(FileCallback callback);
    // The video, then the image: answered from disk when there, else downloaded.
    void DownloadFile();

    // The cache file's name of a media URL: only its digest, never a part of the URL.
    static std::string CacheFileName(const std::string& url, bool isVideo);

    std::string appName;
    std::string title;
    int priority = 0;
    int frequency = 0;
    std::vector<CrossPromoDevice> device;
    std::string tagline;
    std::string videoUrl;
    std::string clickUrl;
    std::string verifySchema;
    CrossPromoType type = CrossPromoType::TitleScreen;
    std::string imageUrl;

    std::optional<std::string> VideoFilePath;
    bool IsVideoReady = false;
    std::optional<std::string> ImageFilePath;
    bool IsImageReady = false;

private:
    struct Media {
        const std::string* url;
        std::optional<std::string>* path;
        bool* ready;
        engine::WebRequestHandle* request;
        FileCallback* callback;
    };
    Media MediaOf(bool isVideo);
    void GetFilePath(bool isVideo, FileCallback callback);
    void DownloadFile(bool isVideo);
    void StartDownloadFile(bool isVideo);

    engine::WebRequestHandle downloadVideoRequest;
    engine::WebRequestHandle downloadImageRequest;
    FileCallback getVideoCallback;
    FileCallback getImageCallback;
    // Cleared on destruction, so a download that ends after this row is gone calls nothing.
    std::shared_ptr<CrossPromoData*> self;
};

}  // namespace Larkspan
