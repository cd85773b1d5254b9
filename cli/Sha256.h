#pragma once
// SHA-256 (FIPS 180-4), for the station check's fingerprint of Tarvik.exe: small enough
// to keep here rather than link a library into tarvik-label.exe that Windows would look
// for in the station's folder first.

#include <cstddef>
#include <cstdint>
#include <string>

// A digest being made: Add the bytes in any pieces, then Hex once.
class CSha256 {
public:
    CSha256();
    void Add(const void* bytes, std::size_t count);
    // The digest of everything added, as 64 lowercase hexadecimal digits. Ends the
    // object's use: nothing may be added after.
    std::string Hex();

private:
    void Block(const unsigned char* block);

    std::uint32_t m_state[8];
    unsigned char m_pending[64];  // bytes of an unfinished block
    std::size_t m_held = 0;       // of m_pending, 0 to 63
    std::uint64_t m_total = 0;    // bytes added
};

// The digest of text, in hexadecimal.
std::string Sha256Hex(const std::string& text);
