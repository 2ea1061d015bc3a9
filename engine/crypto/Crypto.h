#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/value/Outcome.h"

namespace engine {

using Bytes = std::vector<std::uint8_t>;

// Base64 with the standard alphabet and "=" padding, no line breaks.
std::string base64Encode(std::string_view bytes);
std::string base64Encode(const Bytes& bytes);
// Accepts white space between the characters (as the platform's reader does) and needs correct
// padding; anything else is a failure.
Outcome<std::string> base64Decode(std::string_view text);

// MD5 digest of the bytes, and its hex text in lower or upper case.
std::array<std::uint8_t, 16> md5(std::string_view bytes);
std::string md5Hex(std::string_view bytes);
std::string md5HexUpper(std::string_view bytes);

// AES-256 in ECB mode with PKCS7 padding. The key is 32 bytes (anything else is a failure); a
// ciphertext whose length is not a multiple of 16 or whose padding is wrong is a failure.
Outcome<Bytes> aes256EcbEncrypt(std::string_view plain, std::string_view key);
Outcome<Bytes> aes256EcbDecrypt(std::string_view cipher, std::string_view key);

// The text cipher: UTF-8 text enciphered and written as Base64, and the reverse (Base64 text,
// deciphered, read as UTF-8). Keys come from the caller's settings, never from code.
Outcome<std::string> aesEncryptText(std::string_view text, std::string_view key);
Outcome<std::string> aesDecryptText(std::string_view base64, std::string_view key);

// Lower-case hex of bytes.
std::string toHex(std::string_view bytes, bool upper = false);

}  // namespace engine
