#pragma once

#include <cstddef>
#include <string>

// Bytes as lowercase hex, two digits each: how the program writes its SHA-256 digests.
inline std::string EmHexadecimal(const unsigned char* bytes, std::size_t n) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        hex += kHex[bytes[i] >> 4];
        hex += kHex[bytes[i] & 15];
    }
    return hex;
}
