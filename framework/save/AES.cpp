/*
 * Enciphers and deciphers text with one process-wide key, read from the environment on first use
 * and then kept. TryEncrypt reports a failure as none, and Encrypt builds on it but falls back to
 * its input, as Decrypt does. BackgroundCipher splits the same work in three: the constructor
 * copies the key, the function from Prepare enciphers the bytes, and LogFailure afterwards reports
 * what that function stored in the shared State.
 */
#include "framework/save/AES.h"

#include "engine/core/ProcessRegistry.h"
#include "engine/crypto/Crypto.h"
#include "framework/core/GlobalContext.h"
#include "framework/core/LsDebug.h"

namespace Larkspan {

namespace {

struct KeyState {
    bool loaded = false;
    std::string key;
};

// The reset hook puts back a fresh state, so the next strAesKey call reads the configured key
// again.
KeyState& keyState() {
    static KeyState s;
    static engine::ResetOnTestReset reset{"AES.strAesKey", [] { s = KeyState(); }};
    return s;
}

std::string lengthNote(std::string_view str) {
    std::string note = "(";
    note.append(std::to_string(str.size())).append(" characters)");
    return note;
}

void logEncryptFailure(std::size_t length, const std::string& error) {
    // The text itself stays out of the log: it is the player's save.
    LsDebug::LogError(AES::TAG, "Encrypt str: (" + std::to_string(length) + " characters), Exception: " + error);
}

bool isBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

const std::string& AES::strAesKey() {
    auto& s = keyState();
    // A separate flag marks the key as read, so the environment is asked once whatever text it
    // holds.
    if (!s.loaded) {
        s.key = GlobalContext::Environment().saveCipherKey;
        s.loaded = true;
    }
    return s.key;
}

std::optional<std::string> AES::TryEncrypt(std::string_view str) {
    if (str.empty()) return std::string();
    auto enciphered = engine::aesEncryptText(str, strAesKey());
    if (!enciphered) {
        logEncryptFailure(str.size(), enciphered.error());
        return std::nullopt;
    }
    return std::move(enciphered).value();
}

// The key is copied into the State here, so the background function never touches the unguarded
// static that strAesKey fills.
AES::BackgroundCipher::BackgroundCipher() : m_State(std::make_shared<State>()) { m_State->key = strAesKey(); }

engine::FileWriteQueue::Prepare AES::BackgroundCipher::Prepare() const {
    // Captures the shared pointer, not this, so the function stays valid after the cipher object
    // is gone and its error reaches every copy of that object.
    return [state = m_State](engine::Bytes& data) {
        if (data.empty()) return engine::FileStatus::success();
        auto enciphered =
            engine::aesEncryptText(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), state->key);
        if (!enciphered) {
            // Written without a lock: LogFailure must not be called until the write's outcome has
            // arrived. The data is left as it was, and the failure status reports that the step
            // did not succeed.
            state->error = enciphered.error();
            state->length = data.size();
            return engine::FileStatus::failure(engine::FileError::Other, FAILURE);
        }
        data.assign(enciphered->begin(), enciphered->end());
        return engine::FileStatus::success();
    };
}

bool AES::BackgroundCipher::LogFailure() const {
    // An empty error means enciphering did not fail, so a write that failed on the disk gives
    // false and the caller reports its own reason.
    if (m_State->error.empty()) return false;
    logEncryptFailure(m_State->length, m_State->error);
    return true;
}


std::string AES::Encrypt(std::string_view str) {
    auto enciphered = TryEncrypt(str);
    return enciphered ? *enciphered : std::string(str);
}

std::string AES::Decrypt(std::string_view str) {
    if (str.empty()) {
        LsDebug::LogError(TAG, "Decrypt Error: str is NullOrEmpty");
        return std::string(str);
    }
    auto plain = engine::aesDecryptText(str, strAesKey());
    if (!plain) {
        LsDebug::LogError(TAG, "Decrypt str: " + lengthNote(str) + ", Exception: " + plain.error());
        return std::string(str);
    }
    return std::move(plain).value();
}

bool AES::IsBase64String(std::string_view str) {
    // ^(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$
    if (str.size() % 4 != 0) return false;
    if (str.empty()) return true;
    // Groups before the last must be four plain characters; only the last may be padded. The size
    // is at least 4 here, so the subtraction cannot wrap.
    std::size_t last = str.size() - 4;
    for (std::size_t i = 0; i < last; ++i)
        if (!isBase64Char(str[i])) return false;
    std::string_view g = str.substr(last);
    // One character of data is never enough: "QQ==" and "QUI=" pass, while "Q===" stops here at
    // its second character.
    if (!isBase64Char(g[0]) || !isBase64Char(g[1])) return false;
    if (isBase64Char(g[2])) return isBase64Char(g[3]) || g[3] == '=';
    return g[2] == '=' && g[3] == '=';
}

}  // namespace Larkspan
