#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Larkspan {

// Whole text files of the framework, optionally through the cipher. Every write is an atomic
// replace, so a crash mid-write leaves the previous file whole.
class FileHelper {
public:
    static constexpr const char* TAG = "File";
    static constexpr const char* ALERT_TITLE = "Error";
    static constexpr const char* ALERT_MESSAGE = "Cannot save data, please check your storage.";
    static constexpr const char* ALERT_BUTTON = "OK";

    // Writes the content (enciphered when asked), creating the directory first. A failure logs one
    // error line and shows the storage alert once; the file keeps its previous content, also when
    // enciphering fails (plain text never replaces an enciphered save). True when written.
    static bool SaveFile(const std::string& directory, const std::string& file, std::string_view content,
                         bool encrypt);
    // The same through the background file writer (engine::FileWriteQueue): enciphered and written
    // off the frame, in hand-over order with the other writes; reads see the content at once. A
    // failure is logged and alerted as above when its outcome comes back to the main thread.
    static void SaveFileInBackground(const std::string& directory, const std::string& file, std::string_view content,
                                     bool encrypt);
    // The whole text (deciphered when asked and not empty); none when the path is empty or the
    // file is missing or unreadable.
    static std::optional<std::string> LoadFile(const std::string& directory, const std::string& file, bool decrypt);
    static void DeleteFile(const std::string& directory, const std::string& file);
    static bool IsFileExist(const std::string& directory, const std::string& file);
    // The absolute path read as a URI ("file:///...").
    static std::string GetAbsolutePath(const std::string& directory, const std::string& file);
    static void ClearDocumentFolder();
};

}  // namespace Larkspan
