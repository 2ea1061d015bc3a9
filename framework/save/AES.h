#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/FileWriteQueue.h"

namespace Larkspan {

// The framework's text cipher: AES-256, ECB, PKCS7 padding, Base64 text outside. The key is a
// setting of the configuration resource (saveCipherKey), read once per process; it enciphers the
// save files and the stored endpoint addresses, so a build keeps the value of the builds whose
// files it reads. Log lines never carry the text being enciphered or deciphered, nor the key.
class AES {
public:
    static constexpr const char* TAG = "Encryption";

    // The enciphered text, or the input unchanged when it is empty or enciphering fails (logged).
    static std::string Encrypt(std::string_view str);
    // The plain text, or the input unchanged when it is empty or deciphering fails (logged): a plain
    // save therefore still reads while enciphering is switched on.
    static std::string Decrypt(std::string_view str);
    // The enciphered text, or none when enciphering failed (logged); an empty text stays empty.
    // Writers use this so a cipher failure never puts plain text on disk.
    static std::optional<std::string> TryEncrypt(std::string_view str);
    static bool IsBase64String(std::string_view str);

    // The key text (32 characters) as configured.
    static const std::string& strAesKey();

    // Enciphers a write's bytes on the background file writer, as TryEncrypt does the text. Made on
    // the main thread (it reads the key there); the writer logs nothing, so once the write's
    // outcome is back on the main thread, LogFailure gives the cipher's line when it failed.
    class BackgroundCipher {
    public:
        BackgroundCipher();
        engine::FileWriteQueue::Prepare Prepare() const;
        // True (after logging the cipher's line) when enciphering was what failed.
        bool LogFailure() const;
        // The reason a write that could not be enciphered gives.
        static constexpr const char* FAILURE = "the content could not be enciphered";

    private:
        struct State {
            std::string key;
            std::string error;
            std::size_t length = 0;
        };
        std::shared_ptr<State> m_State;
    };
};

}  // namespace Larkspan
