/*
 * Saves, loads and deletes text files named by a directory and a file name, which Paths::Combine
 * joins. Both save paths prepare the cipher first, then make sure of the directory, then write,
 * and both report a failure through reportFailedWrite. SaveFile does all of it before it returns;
 * SaveFileInBackground checks the directory at once but learns the outcome of the cipher and the
 * write later, in a callback. LoadFile reverses the cipher when asked, so its decrypt flag has to
 * match how the file was saved.
 */
#include "framework/save/FileHelper.h"

#include "engine/io/FilePaths.h"
#include "engine/io/FileWriteQueue.h"
#include "engine/io/Files.h"
#include "engine/text/Url.h"
#include "framework/core/LsDebug.h"
#include "framework/save/AES.h"
#include "framework/save/Paths.h"
#include "framework/util/AlertViewHelper.h"


namespace Larkspan {

namespace {

// Shows an alert as well as logging, so it is called once per failed save, from the main thread.
void reportFailedWrite(const std::string& reason) {
    LsDebug::LogError(FileHelper::TAG, "SaveFile error: " + reason);
    AlertViewHelper::Instance().ShowAlertView(FileHelper::ALERT_TITLE, FileHelper::ALERT_MESSAGE,
                                              FileHelper::ALERT_BUTTON, nullptr);
}

}  // namespace

bool FileHelper::SaveFile(const std::string& directory, const std::string& file, std::string_view content,
                          bool encrypt) {
    std::string text(content);
    if (encrypt) {
        // Enciphered before the disk is touched, so a cipher failure creates no directory and
        // leaves the old file alone.
        auto enciphered = AES::TryEncrypt(text);
        if (!enciphered) {
            // Writing the plain text instead would leak the save and break the next read.
            reportFailedWrite("the content could not be enciphered; the previous file is kept");
            return false;
        }
        text = std::move(*enciphered);
    }
    if (!engine::Files::directoryExists(directory)) {
        auto created = engine::Files::createDirectories(directory);
        if (!created) {
            reportFailedWrite(created.message);
            return false;
        }
    }
    auto written = engine::Files::writeText(Paths::Combine(directory, file), text);
    if (!written) {
        reportFailedWrite(written.message);
        return false;
    }
    return true;
}

void FileHelper::SaveFileInBackground(const std::string& directory, const std::string& file, std::string_view content,
                                      bool encrypt) {
    // Left empty for a plain write. It is made here, on the calling thread, because its
    // constructor reads the key.
    std::optional<AES::BackgroundCipher> cipher;
    if (encrypt) cipher.emplace();
    // Done before queuing, so a directory that cannot be created is reported at once and nothing
    // is handed to the writer.
    if (!engine::Files::directoryExists(directory)) {
        auto created = engine::Files::createDirectories(directory);
        if (!created) {
            reportFailedWrite(created.message);
            return;
        }
    }
    // The content is copied into bytes of its own, since the caller's view may end before the
    // writer runs. The callback's copy of the cipher shares its State with the prepared function,
    // which is how LogFailure sees an error raised there.
    engine::FileWriteQueue::write(Paths::Combine(directory, file), engine::Bytes(content.begin(), content.end()),
                                  cipher ? cipher->Prepare() : nullptr, [cipher](const engine::FileStatus& written) {
                                      if (written) return;
                                      // LogFailure tells the two causes apart: a cipher failure
                                      // logs its own line and then the save error, a disk failure
                                      // only the save error with the writer's message.
                                      if (cipher && cipher->LogFailure())
                                          reportFailedWrite("the content could not be enciphered; the previous file is kept");
                                      else
                                          reportFailedWrite(written.message);
                                  });
}

std::optional<std::string> FileHelper::LoadFile(const std::string& directory, const std::string& file,
                                                bool decrypt) {
    std::string path = Paths::Combine(directory, file);
    // A file that doesn't exist is a normal case and gives none without a log line; one that
    // exists but can't be read is logged below.
    if (path.empty() || !engine::Files::exists(path)) return std::nullopt;
    auto read = engine::Files::readText(path);
    if (!read) {
        LsDebug::LogError(TAG, "LoadFile error: " + read.message);
        return std::nullopt;
    }
    // An empty file skips the cipher, because Decrypt logs an error for an empty text; the caller
    // gets an empty text, not none.
    if (!read.value.empty() && decrypt) return AES::Decrypt(read.value);
    return std::move(read.value);
}

void FileHelper::DeleteFile(const std::string& directory, const std::string& file) {
    std::string path = Paths::Combine(directory, file);
    if (engine::Files::exists(path)) engine::Files::deleteFile(path);
}

bool FileHelper::IsFileExist(const std::string& directory, const std::string& file) {
    return engine::Files::exists(Paths::Combine(directory, file));
}

std::string FileHelper::GetAbsolutePath(const std::string& directory, const std::string& file) {
    std::string absolute = engine::FilePaths::absolute(Paths::Combine(directory, file)).value;
    // Each path segment percent-encoded, as a file URI writes it.
    std::string uri = "file://";
    std::size_t start = 0;
    while (start <= absolute.size()) {
        std::size_t slash = absolute.find('/', start);
        std::size_t end = slash == std::string::npos ? absolute.size() : slash;
        uri += engine::urlEncode(std::string_view(absolute).substr(start, end - start));
        if (slash == std::string::npos) break;
        uri += '/';
        start = slash + 1;
    }
    return uri;
}

// Removes the whole documents directory, not just files written through this class. Both save
// functions create a missing directory, so saving works again afterwards.
void FileHelper::ClearDocumentFolder() { engine::Files::deleteDirectory(Paths::DocumentsDirectory()); }

}  // namespace Larkspan
