#pragma once

#include "framework/core/Singleton.h"

#include <functional>
#include <string>

namespace Larkspan {

// Shares a picture of the screen through the system's share sheet: the frame is captured once it
// has been drawn, written to "shareImage.png", and handed to the share utilities of the native
// side with the message.
class ShareHelper : public Singleton<ShareHelper> {
public:
    static constexpr const char* SHARE_UTILS = "com.larkspan.trellis.utils.ShareUtils";
    static constexpr const char* SHARE_IMAGE_FILE = "shareImage.png";
    static constexpr int MAX_FRAME_WAIT = 120;

    void ShowShareScreen(const std::string& customMessage, std::function<void()> onShareScreenCallback);

private:
    void ShareImage(const std::string& customMessage, const std::string& path);

    std::function<void()> onShareScreenCallback;
};

}  // namespace Larkspan
