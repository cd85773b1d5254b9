#include "text/CString.h"

#include "Exceptions.h"
#include "text/CodePage.h"
#include "text/FrameworkText.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

void ThrowMemoryException()
{
    throw CMemoryException();
}

void ThrowInvalidArgException()
{
    throw CInvalidArgException();
}

int CString::CheckedLength(std::size_t n)
{
    if (n > static_cast<std::size_t>(INT_MAX))
        throw CInvalidArgException(FrameworkText(IDS_FRAMEWORK_STRING_TOO_LONG));
    return static_cast<int>(n);
}

CString::CString(const char* psz)
{
    if (psz)
        m_bytes.assign(psz, static_cast<std::size_t>(CheckedLength(std::strlen(psz))));
}

CString::CString(const char* bytes, int length)
{
    if (length < 0 || (length > 0 && !bytes))
        ThrowInvalidArgException();
    m_bytes.assign(bytes ? bytes : "", static_cast<std::size_t>(length));
}

CString::CString(char ch, int repeat)
{
    if (repeat > 0)
        m_bytes.assign(static_cast<std::size_t>(repeat), ch);
}

CString::CString(Bytes&& bytes)
{
    CheckedLength(bytes.size());
    m_bytes = std::move(bytes);
}

char CString::GetAt(int i) const
{
    if (i < 0 || i >= GetLength())
        ThrowInvalidArgException();
    return m_bytes[static_cast<std::size_t>(i)];
}

CString& CString::operator=(const char* psz)
{
    *this = CString(psz);
    return *this;
}

CString& CString::operator+=(const char* psz)
{
    if (psz)
        Append(psz, CheckedLength(std::strlen(psz)));
    return *this;
}

void CString::Append(const char* bytes, int length)
{
    if (length <= 0)
        return;
    CheckedLength(m_bytes.size() + static_cast<std::size_t>(length));
    m_bytes.append(bytes, static_cast<std::size_t>(length));
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, const char* b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const char* a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

int CString::Find(const char* sub, int start) const
{
    const int length = GetLength();
    if (start < 0 || start > length)
        return -1;
    const std::size_t subLength = sub ? std::strlen(sub) : 0;
    if (subLength == 0)
        return start;
    const char* text = m_bytes.data();
    const CCodePage& page = CCodePage::Ansi();
    if (!page.IsDoubleByte()) {
        const std::size_t at = m_bytes.find(sub, static_cast<std::size_t>(start), subLength);
        return at == Bytes::npos ? -1 : static_cast<int>(at);
    }
    for (long long i = start; i + static_cast<long long>(subLength) <= length;
         i += page.CharLength(text, i, length)) {
        if (text[i] == sub[0] && std::memcmp(text + i, sub, subLength) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int CString::Find(char ch, int start) const
{
    const char sub[2] = {ch, '\0'};
    // A NUL searched for as a character matches nothing, as in a C string.
    return ch == '\0' ? -1 : Find(sub, start);
}

CString CString::Left(int n) const
{
    if (n <= 0)
        return CString();
    if (n >= GetLength())
        return *this;
    return CString(Bytes(m_bytes, 0, static_cast<std::size_t>(n)));
}

CString CString::Right(int n) const
{
    if (n <= 0)
        return CString();
    if (n >= GetLength())
        return *this;
    return CString(Bytes(m_bytes, m_bytes.size() - static_cast<std::size_t>(n)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength() - (first < 0 ? 0 : first));
}

CString CString::Mid(int first, int n) const
{
    if (first < 0)
        first = 0;
    if (n < 0)
        n = 0;
    if (static_cast<long long>(first) + n > INT_MAX)
        throw CInvalidArgException("String position out of range.");
    const int length = GetLength();
    if (first > length)
        return CString();
    if (first + n > length)
        n = length - first;
    if (first == 0 && n == length)
        return *this;
    return CString(Bytes(m_bytes, static_cast<std::size_t>(first), static_cast<std::size_t>(n)));
}

CString& CString::TrimRight()
{
    const CCodePage& page = CCodePage::Ansi();
    const char* text = m_bytes.data();
    const long long length = GetLength();
    long long keep = 0;  // end of the last character that is not white space
    for (long long i = 0; i < length;) {
        const int step = page.CharLength(text, i, length);
        if (step == 2 || !IsWhiteSpace(static_cast<unsigned char>(text[i])))
            keep = i + step;
        i += step;
    }
    m_bytes.resize(static_cast<std::size_t>(keep));
    return *this;
}

CString& CString::TrimLeft()
{
    // Every character of two bytes starts with a lead byte, never white space, so the
    // leading white space is a run of single bytes.
    std::size_t i = 0;
    while (i < m_bytes.size() && IsWhiteSpace(static_cast<unsigned char>(m_bytes[i])))
        ++i;
    m_bytes.erase(0, i);
    return *this;
}

int CString::Replace(const char* oldText, const char* newText)
{
    const std::size_t oldLength = oldText ? std::strlen(oldText) : 0;
    if (oldLength == 0)
        return 0;
    const std::size_t newLength = newText ? std::strlen(newText) : 0;
    int count = 0;
    int at = Find(oldText, 0);
    if (at < 0)
        return 0;
    Bytes result;
    std::size_t copied = 0;
    while (at >= 0) {
        result.append(m_bytes, copied, static_cast<std::size_t>(at) - copied);
        result.append(newText ? newText : "", newLength);
        copied = static_cast<std::size_t>(at) + oldLength;
        ++count;
        at = Find(oldText, static_cast<int>(copied));
    }
    result.append(m_bytes, copied);
    CheckedLength(result.size());
    m_bytes = std::move(result);
    return count;
}

int CString::Replace(char oldChar, char newChar)
{
    const CCodePage& page = CCodePage::Ansi();
    const long long length = GetLength();
    int count = 0;
    for (long long i = 0; i < length;) {
        const int step = page.CharLength(m_bytes.data(), i, length);
        if (step == 1 && m_bytes[static_cast<std::size_t>(i)] == oldChar) {
            m_bytes[static_cast<std::size_t>(i)] = newChar;
            ++count;
        }
        i += step;
    }
    return count;
}

// printf's variadic form is the framework's API; the compiler checks each call's arguments
// against the format (the attribute in CString.h).
// NOLINTNEXTLINE(cert-dcl50-cpp)
void CString::Format(const char* format, ...)
{
    if (!format)
        ThrowInvalidArgException();
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int needed = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (needed < 0) {
        va_end(again);
        throw CInvalidArgException("Invalid format.");
    }
    Bytes result(static_cast<std::size_t>(needed) + 1, '\0');
    // Cannot fail: the same format and arguments were measured above.
    static_cast<void>(std::vsnprintf(result.data(), result.size(), format, again));
    va_end(again);
    result.resize(static_cast<std::size_t>(needed));
    m_bytes = std::move(result);
}

char* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        m_bytes.resize(static_cast<std::size_t>(minLength));
    return m_bytes.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        newLength = static_cast<int>(std::strlen(m_bytes.c_str()));
    if (newLength > GetLength())
        ThrowInvalidArgException();
    m_bytes.resize(static_cast<std::size_t>(newLength));
}
