/*
 * Turns bytes into Base64 or hex text, digests them with MD5 and enciphers them with AES-256
 * through OpenSSL's EVP interface. Both cipher directions go through runCipher, and the text pair
 * chains it with Base64: encrypt then encode, decode then decrypt. Bad input and cipher errors
 * come back as failed Outcome values, which the text functions pass on with the inner message
 * unchanged. No call leaves state behind for the next.
 */
#include "engine/crypto/Crypto.h"

#include <openssl/evp.h>

#include <memory>

namespace engine {

namespace {

const char* Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of Alphabet: capitals give 0 to 25, small letters 26 to 51, digits 52 to 61. '='
// also gives -1, so the decoder has to handle padding before it asks here.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isBase64Space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Owns the OpenSSL context so that each early return in runCipher frees it. Freeing null is
// allowed, so a failed allocation needs no special case. It must not be copied, or two destructors
// would free one context.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

Outcome<Bytes> runCipher(std::string_view input, std::string_view key, bool encrypt) {
    if (key.size() != 32)
        return Outcome<Bytes>::failure("AES-256 needs a 32-byte key, got " + std::to_string(key.size()) + " bytes");
    // Padding adds at least one byte, so even an empty plain text enciphers to 16 bytes. An empty
    // ciphertext therefore cannot be genuine and is refused along with partial blocks.
    if (!encrypt && (input.empty() || input.size() % 16 != 0))
        return Outcome<Bytes>::failure("ciphertext length is not a multiple of the block size");
    CipherContext c;
    if (!c.ctx) return Outcome<Bytes>::failure("cipher context unavailable");
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    // ECB takes no initialisation vector, hence the null after the key.
    if (EVP_CipherInit_ex(c.ctx, EVP_aes_256_ecb(), nullptr, k, nullptr, encrypt ? 1 : 0) != 1)
        return Outcome<Bytes>::failure("cipher initialisation failed");
    EVP_CIPHER_CTX_set_padding(c.ctx, 1);
    // Update and Final together can write up to one block more than the input, and the spare 32
    // bytes cover that. For 20 bytes of plain text, Update writes 16 and Final 16, so the 52-byte
    // buffer is cut to 32 at the end.
    Bytes out(input.size() + 32);
    int written = 0;
    int total = 0;
    if (EVP_CipherUpdate(c.ctx, out.data(), &written, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1)
        return Outcome<Bytes>::failure("cipher update failed");
    total = written;
    // Final writes behind what Update produced. When deciphering, Update holds back the last block
    // and Final checks and strips its padding, so a wrong key normally shows up only here.
    if (EVP_CipherFinal_ex(c.ctx, out.data() + total, &written) != 1)
        return Outcome<Bytes>::failure(encrypt ? "cipher final block failed" : "bad padding (wrong key or damaged text)");
    total += written;
    out.resize(static_cast<std::size_t>(total));
    return out;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form one 24-bit number that is cut into four 6-bit indexes. "Man" is
        // 0x4D616E, which gives 19, 22, 5 and 46, written "TWFu".
        unsigned v = (s[i] << 16) | (s[i + 1] << 8) | s[i + 2];
        out.push_back(Alphabet[(v >> 18) & 63]);
        out.push_back(Alphabet[(v >> 12) & 63]);
        out.push_back(Alphabet[(v >> 6) & 63]);
        out.push_back(Alphabet[v & 63]);
    }
    std::size_t rest = bytes.size() - i;
    // A leftover byte fills two characters, its missing low bits being zero: "M" becomes "TQ==".
    // Two leftover bytes fill three: "Ma" becomes "TWE=".
    if (rest == 1) {
        unsigned v = s[i] << 16;
        out.push_back(Alphabet[(v >> 18) & 63]);
        out.push_back(Alphabet[(v >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        unsigned v = (s[i] << 16) | (s[i + 1] << 8);
        out.push_back(Alphabet[(v >> 18) & 63]);
        out.push_back(Alphabet[(v >> 12) & 63]);
        out.push_back(Alphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

std::string base64Encode(const Bytes& bytes) {
    return base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Outcome<std::string> base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!isBase64Space(c)) clean.push_back(c);
    // Counted after white space is dropped, so wrapped text passes. Empty text passes too and
    // decodes to an empty string.
    if (clean.size() % 4 != 0) return Outcome<std::string>::failure("Base64 text length is not a multiple of 4");
    std::string out;
    out.reserve(clean.size() / 4 * 3);
    for (std::size_t i = 0; i < clean.size(); i += 4) {
        const bool last = i + 4 == clean.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = clean[i + k];
            // '=' counts as padding only in the last two places of the final group. Anywhere else
            // it falls through and fails as a padding error or an unknown character.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            // Once padding has begun, an ordinary character may not follow, so "TQ=A" is refused.
            if (pad > 0) return Outcome<std::string>::failure("Base64 padding in the middle");
            v[k] = base64Value(c);
            if (v[k] < 0) return Outcome<std::string>::failure("not a Base64 character");
        }
        unsigned bits = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<char>((bits >> 16) & 0xFF));
        // Each '=' removes one byte from the group's three: "TQ==" has pad 2 and yields only the
        // first byte.
        if (pad < 2) out.push_back(static_cast<char>((bits >> 8) & 0xFF));
        if (pad < 1) out.push_back(static_cast<char>(bits & 0xFF));
    }
    return out;
}

std::array<std::uint8_t, 16> md5(std::string_view bytes) {
    std::array<std::uint8_t, 16> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr);
    return digest;
}

std::string toHex(std::string_view bytes, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        // Plain char may be signed, and a byte above 127 would then give a negative index into
        // digits.
        auto c = static_cast<unsigned char>(ch);
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string md5Hex(std::string_view bytes) {
    auto d = md5(bytes);
    return toHex(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()), false);
}

std::string md5HexUpper(std::string_view bytes) {
    auto d = md5(bytes);
    return toHex(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()), true);
}

Outcome<Bytes> aes256EcbEncrypt(std::string_view plain, std::string_view key) { return runCipher(plain, key, true); }
Outcome<Bytes> aes256EcbDecrypt(std::string_view cipher, std::string_view key) { return runCipher(cipher, key, false); }

// The result is longer than the text: 20 bytes become 32 enciphered bytes and then 44 Base64
// characters.
Outcome<std::string> aesEncryptText(std::string_view text, std::string_view key) {
    auto sealed = aes256EcbEncrypt(text, key);
    if (!sealed) return Outcome<std::string>::failure(sealed.error());
    return base64Encode(*sealed);
}

Outcome<std::string> aesDecryptText(std::string_view base64, std::string_view key) {
    auto raw = base64Decode(base64);
    if (!raw) return Outcome<std::string>::failure(raw.error());
    auto plain = aes256EcbDecrypt(*raw, key);
    if (!plain) return Outcome<std::string>::failure(plain.error());
    return std::string(plain->begin(), plain->end());
}

}  // namespace engine
