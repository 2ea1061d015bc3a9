#pragma once

#include "framework/http/HttpRequestResult.h"

#include <functional>
#include <optional>
#include <string>

namespace Larkspan {

// The account operations of the cloud save: the maker's account service in online/account
// implements them and the app installs it (Installed<ICloudSaveAccount>). Nothing installed
// reads as logged out.
class ICloudSaveAccount {
public:
    // The reply and the save it holds (none when it holds none).
    using DownloadCallback =
        std::function<void(const HttpRequestResult& result, const std::optional<std::string>& saveText)>;
    using UploadCallback = std::function<void(const HttpRequestResult& result)>;

    virtual ~ICloudSaveAccount() = default;
    virtual bool IsLogin() const = 0;
    // The logged-in account's copy of the full save. Each callback runs once, on the main thread.
    virtual void DownloadSave(DownloadCallback callback) = 0;
    virtual void UploadSave(const std::string& saveText, UploadCallback callback) = 0;
};

}  // namespace Larkspan
