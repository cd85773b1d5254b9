#pragma once
// Info.txt as stations write it. cmd's echo, and every program that writes "ANSI" text,
// writes the bytes of the ANSI code page, which is what the payload is made of. Windows
// PowerShell 5's ">" and Out-File write UTF-16LE with a byte-order mark, and editors
// often write UTF-8 with one: read as bytes, such a file ends at its first NUL or holds
// no line the payload takes, and its symbol would identify nothing.
//
// So a text that starts with the UTF-16LE mark (FF FE) or the UTF-8 mark (EF BB BF) is
// converted to the ANSI code page, exactly, before its payload is built; a character
// the page cannot hold, or bytes that are not valid in the mark's encoding, stop it
// with the character's place. Every other text passes byte for byte, as cmd wrote it.
// A text without a mark is never guessed at: UTF-8 without a mark cannot be told from
// the station's double-byte page (any run of bytes 0x81 to 0xFE taken in pairs is GBK
// too, and the UTF-8 of many Chinese texts is valid GBK), and a guess that takes a
// GBK file for UTF-8 changes a correct symbol.

#include "Exceptions.h"
#include "Payload.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAnsiEncoder;

enum class InfoEncoding {
    ansi,     // no mark: the ANSI code page's bytes, passed as they are
    utf16le,  // FF FE, then UTF-16 little-endian code units
    utf8,     // EF BB BF, then UTF-8
};

// The encoding that the first count bytes of a text show, and in markBytes the length
// of its byte-order mark (0, 2 or 3). A text shorter than its mark is ANSI.
InfoEncoding InfoEncodingOf(const char* bytes, std::size_t count, std::size_t& markBytes);

// A character of a marked Info.txt that is not valid in its encoding, or that the ANSI
// code page cannot hold. Its place counts characters, not bytes, from 1: the line (LF
// ends one) and the character within it; the mark is not counted.
class CInfoTextException : public CException {
public:
    static constexpr char32_t kInvalid = 0xFFFFFFFF;  // codePoint of bytes that are no character

    CInfoTextException(InfoEncoding encoding, std::uint64_t line, std::uint64_t column,
                       char32_t codePoint, unsigned codePage)
        : m_encoding(encoding), m_line(line), m_column(column), m_codePoint(codePoint),
          m_codePage(codePage)
    {
    }

    // "line 2, character 7: U+D55C is not in code page 936"; "line 1, character 3: not
    // valid UTF-8".
    CString GetErrorMessage() const override;
    // The same for the station's user, in code page 936 as the system's texts are,
    // written after the file's name: "第 2 行第 7 个字符（U+D55C）无法用本机字符集表示！".
    CString StationText() const;

    InfoEncoding m_encoding;
    std::uint64_t m_line;    // from 1
    std::uint64_t m_column;  // characters into the line, from 1
    char32_t m_codePoint;    // kInvalid for bytes that are no character
    unsigned m_codePage;     // the ANSI code page it was written into
};

// The text of raw as the ANSI code page holds it (CCodePage::Ansi()): raw's bytes as
// they are, or the text after its mark converted. A U+0000 character ends the text as a
// NUL byte does (it becomes one; what follows passes unread by the payload). Raises
// CInfoTextException, CMemoryException and what raw raises.
class InfoTextSource final : public IPayloadSource {
public:
    explicit InfoTextSource(IPayloadSource& raw);
    ~InfoTextSource();
    InfoTextSource(const InfoTextSource&) = delete;
    InfoTextSource& operator=(const InfoTextSource&) = delete;

    std::size_t Read(char* buffer, std::size_t count) override;
    // At most the bytes still to come: a converted text may be longer than its raw
    // bytes (UTF-16 into UTF-8, half as long again), never longer than that.
    std::uint64_t Left() const override;

    // What the first bytes showed; ansi until the first Read.
    InfoEncoding Encoding() const { return m_encoding; }

private:
    void Start();
    bool Convert();  // the next raw block into m_out; false once nothing is left

    IPayloadSource& m_raw;
    bool m_started = false;
    bool m_rawEnded = false;     // raw has handed on its last byte
    bool m_passThrough = false;  // ANSI, or after a U+0000: raw's bytes as they are
    InfoEncoding m_encoding = InfoEncoding::ansi;
    std::string m_out;        // bytes ready for Read, from m_outAt on
    std::size_t m_outAt = 0;  // bytes of m_out already read
    std::string m_in;         // raw bytes not yet converted: part of a character at most,
                              // between blocks
    std::vector<char32_t> m_codePoints;  // one block's, reused
    std::uint64_t m_line = 1;            // the place of the next character
    std::uint64_t m_column = 1;
    std::unique_ptr<CAnsiEncoder> m_encoder;  // made for a marked text
};
