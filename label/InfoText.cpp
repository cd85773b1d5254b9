#include "InfoText.h"

#include "Messages.h"
#include "text/AnsiEncoder.h"
#include "text/CodePage.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Raw bytes converted at a time: a station's Info.txt is a few hundred bytes; a large
// one goes through in blocks the encoder takes in one call.
constexpr std::size_t kBlockBytes = std::size_t(64) * 1024;

// How far one block's bytes were taken.
struct Decoded {
    std::size_t consumed;  // bytes turned into code points
    bool invalid;          // the bytes at consumed are no character
    bool nul;              // the last code point is U+0000: the text ends there
};

bool IsHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// UTF-16LE code units into code points. A pair of surrogates is one code point; a
// surrogate alone is invalid. atEnd: the bytes end the text, so a character cut short
// there is invalid; else it waits for the next block.
Decoded DecodeUtf16(const std::string& in, bool atEnd, std::vector<char32_t>& out)
{
    const auto* b = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t size = in.size();
    std::size_t i = 0;
    while (i + 2 <= size) {
        const char32_t unit = char32_t(b[i]) | char32_t(b[i + 1]) << 8;
        if (IsLowSurrogate(unit))
            return {i, true, false};
        if (IsHighSurrogate(unit)) {
            if (i + 4 > size)
                break;
            const char32_t low = char32_t(b[i + 2]) | char32_t(b[i + 3]) << 8;
            if (!IsLowSurrogate(low))
                return {i, true, false};
            out.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 4;
            continue;
        }
        out.push_back(unit);
        i += 2;
        if (unit == 0)
            return {i, false, true};
    }
    return {i, atEnd && i < size, false};
}

// UTF-8 into code points, strictly (text/Utf8.h).
Decoded DecodeUtf8(const std::string& in, bool atEnd, std::vector<char32_t>& out)
{
    std::size_t i = 0;
    while (i < in.size()) {
        const Utf8Character character = ::DecodeUtf8(in.data() + i, in.size() - i);
        if (character.length == 0)
            return {i, !character.cutShort || atEnd, false};  // cut short: the rest comes next
        out.push_back(character.codePoint);
        i += character.length;
        if (character.codePoint == 0)
            return {i, false, true};
    }
    return {i, false, false};
}

const char* EncodingName(InfoEncoding encoding)
{
    return encoding == InfoEncoding::utf16le ? "UTF-16" : "UTF-8";
}

// text with %1, %2 and %3 replaced by the three words.
CString Filled(const char* text, const std::string& first, const std::string& second,
               const std::string& third)
{
    std::string filled;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '3') {
            filled += p[1] == '1' ? first : p[1] == '2' ? second : third;
            ++p;
        } else {
            filled += *p;
        }
    }
    return CString(filled.c_str());
}

// "00E9", "1F600": as code points are written after "U+".
std::string CodePointDigits(char32_t c)
{
    char digits[16];
    // At most 8 digits: it always fits.
    static_cast<void>(std::snprintf(digits, sizeof digits, "%04lX", static_cast<unsigned long>(c)));
    return digits;
}

}  // namespace

InfoEncoding InfoEncodingOf(const char* bytes, std::size_t count, std::size_t& markBytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    if (count >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        markBytes = 2;
        return InfoEncoding::utf16le;
    }
    if (count >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        markBytes = 3;
        return InfoEncoding::utf8;
    }
    markBytes = 0;
    return InfoEncoding::ansi;
}

CString CInfoTextException::GetErrorMessage() const
{
    const std::string place =
        "line " + std::to_string(m_line) + ", character " + std::to_string(m_column) + ": ";
    if (m_codePoint == kInvalid)
        return CString((place + "not valid " + EncodingName(m_encoding)).c_str());
    return CString((place + "U+" + CodePointDigits(m_codePoint) + " is not in code page " +
                    std::to_string(m_codePage))
                       .c_str());
}

CString CInfoTextException::StationText() const
{
    const std::string line = std::to_string(m_line);
    const std::string column = std::to_string(m_column);
    if (m_codePoint == kInvalid)
        return Filled(kInfoCharacterInvalidText, line, column, EncodingName(m_encoding));
    return Filled(kInfoCharacterNotHeldText, line, column, CodePointDigits(m_codePoint));
}

InfoTextSource::InfoTextSource(IPayloadSource& raw) : m_raw(raw)
{
}

InfoTextSource::~InfoTextSource() = default;

void InfoTextSource::Start()
{
    m_started = true;
    char head[3];
    const std::size_t got = m_raw.Read(head, sizeof head);
    if (got < sizeof head)
        m_rawEnded = true;
    std::size_t mark = 0;
    m_encoding = InfoEncodingOf(head, got, mark);
    if (m_encoding == InfoEncoding::ansi) {
        m_passThrough = true;
        m_out.assign(head, got);
        return;
    }
    m_in.assign(head + mark, got - mark);
    m_encoder = std::make_unique<CAnsiEncoder>(CCodePage::Ansi().Number());
}

bool InfoTextSource::Convert()
{
    if (!m_rawEnded) {
        const std::size_t held = m_in.size();
        m_in.resize(held + kBlockBytes);
        const std::size_t got = m_raw.Read(&m_in[held], kBlockBytes);
        m_in.resize(held + got);
        if (got < kBlockBytes)
            m_rawEnded = true;
    }
    if (m_in.empty())
        return false;  // only at the end: a block that is not the last is full
    m_codePoints.clear();
    const Decoded decoded = m_encoding == InfoEncoding::utf16le
                                ? DecodeUtf16(m_in, m_rawEnded, m_codePoints)
                                : DecodeUtf8(m_in, m_rawEnded, m_codePoints);
    const std::size_t written = m_encoder->Append(m_codePoints.data(), m_codePoints.size(), m_out);
    // The place of the next character, past those written.
    for (std::size_t k = 0; k < written; ++k) {
        if (m_codePoints[k] == '\n') {
            ++m_line;
            m_column = 1;
        } else {
            ++m_column;
        }
    }
    const unsigned page = CCodePage::Ansi().Number();
    if (written < m_codePoints.size())
        throw CInfoTextException(m_encoding, m_line, m_column, m_codePoints[written], page);
    if (decoded.invalid)
        throw CInfoTextException(m_encoding, m_line, m_column, CInfoTextException::kInvalid, page);
    if (decoded.nul) {
        // The text ends at its NUL; what follows is read but not text, and not converted.
        m_passThrough = true;
        m_in.clear();
        return true;
    }
    m_in.erase(0, decoded.consumed);
    return true;
}

std::size_t InfoTextSource::Read(char* buffer, std::size_t count)
{
    if (!m_started)
        Start();
    std::size_t done = 0;
    while (done < count) {
        if (m_outAt < m_out.size()) {
            const std::size_t n = std::min(count - done, m_out.size() - m_outAt);
            std::memcpy(buffer + done, m_out.data() + m_outAt, n);
            m_outAt += n;
            done += n;
            if (m_outAt == m_out.size()) {
                m_out.clear();
                m_outAt = 0;
            }
            continue;
        }
        if (m_passThrough) {
            // Straight into the caller's buffer: an ANSI file costs no copy here.
            if (!m_rawEnded) {
                const std::size_t want = count - done;
                const std::size_t got = m_raw.Read(buffer + done, want);
                done += got;
                if (got < want)
                    m_rawEnded = true;
            }
            break;
        }
        if (!Convert())
            break;
    }
    return done;
}

std::uint64_t InfoTextSource::Left() const
{
    const std::uint64_t raw = m_rawEnded ? 0 : m_raw.Left();
    const std::uint64_t ready = m_out.size() - m_outAt;
    if (raw >= UINT64_MAX / 4)
        return UINT64_MAX;  // not known, or as good as
    if (m_passThrough)
        return ready + raw;
    const std::uint64_t rest = m_in.size() + raw;
    return ready + rest + rest / 2;
}
