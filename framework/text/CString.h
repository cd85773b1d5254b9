#pragma once
// The framework's multibyte string: a run of bytes in the process's ANSI code page.
// Lengths, positions and counts are in bytes (int, 0 to INT_MAX). Searches, Replace and
// the trims step by characters of the ANSI code page (CCodePage::Ansi()), so in a
// double-byte page no match starts on a character's second byte.
// Failures raise: CMemoryException when memory runs out, CInvalidArgException for a
// bad argument or a length past INT_MAX.

#include <cstddef>
#include <new>
#include <string>

// Raises CMemoryException (defined with the exceptions, which need CString).
[[noreturn]] void ThrowMemoryException();
[[noreturn]] void ThrowInvalidArgException();

// Allocates through the nothrow operator new and reports exhaustion as the
// framework's CMemoryException rather than std::bad_alloc.
template <class T>
struct CFrameworkAllocator {
    using value_type = T;
    CFrameworkAllocator() = default;
    template <class U>
    CFrameworkAllocator(const CFrameworkAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            ThrowMemoryException();
        void* p = ::operator new(n * sizeof(T), std::nothrow);
        if (!p)
            ThrowMemoryException();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p); }
    template <class U>
    bool operator==(const CFrameworkAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const CFrameworkAllocator<U>&) const noexcept
    {
        return false;
    }
};

// The implicit move assignment cannot throw: every CFrameworkAllocator compares equal, so
// the bytes are handed over, never copied.
// NOLINTNEXTLINE(bugprone-exception-escape)
class CString {
public:
    using Bytes = std::basic_string<char, std::char_traits<char>, CFrameworkAllocator<char>>;

    CString() = default;
    CString(const char* psz);                // up to the first NUL; null gives ""
    CString(const char* bytes, int length);  // exactly length bytes, NULs included
    CString(char ch, int repeat = 1);
    explicit CString(Bytes&& bytes);  // takes the bytes over; past INT_MAX raises

    int GetLength() const { return static_cast<int>(m_bytes.size()); }
    bool IsEmpty() const { return m_bytes.empty(); }
    void Empty() { m_bytes.clear(); }
    const char* GetString() const { return m_bytes.c_str(); }
    operator const char*() const { return m_bytes.c_str(); }
    char GetAt(int i) const;  // i in [0, length); else raises
    char operator[](int i) const { return GetAt(i); }

    CString& operator=(const char* psz);
    CString& operator+=(const CString& s)
    {
        Append(s.m_bytes.data(), s.GetLength());
        return *this;
    }
    CString& operator+=(const char* psz);
    CString& operator+=(char ch)
    {
        Append(&ch, 1);
        return *this;
    }
    void Append(const char* bytes, int length);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend bool operator==(const CString& a, const CString& b) { return a.m_bytes == b.m_bytes; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }

    // Index of the first match at or after start, stepping by characters from start;
    // -1 if none, or if start is negative or past the length. An empty sub matches
    // at start.
    int Find(const char* sub, int start = 0) const;
    int Find(char ch, int start = 0) const;

    CString Left(int n) const;  // n <= 0: ""; n >= length: all
    CString Right(int n) const;
    CString Mid(int first) const;
    CString Mid(int first, int n) const;  // negative first or n count as 0;
                                          // first + n past INT_MAX raises

    CString& TrimRight();  // white space: 0x09 to 0x0D and 0x20
    CString& TrimLeft();
    CString& Trim() { return TrimRight().TrimLeft(); }

    // Replaces every non-overlapping occurrence, left to right, resuming after the
    // inserted text; returns the count. An empty old does nothing.
    int Replace(const char* oldText, const char* newText);
    int Replace(char oldChar, char newChar);

    // printf rules; a format the C library refuses raises CInvalidArgException.
    void Format(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // Writable bytes, at least minLength of them. ReleaseBuffer sets the length:
    // newLength, or up to the first NUL when -1.
    char* GetBuffer(int minLength = 0);
    void ReleaseBuffer(int newLength = -1);

    static bool IsWhiteSpace(unsigned char b)
    {
        return b == ' ' || (b >= 0x09 && b <= 0x0D);
    }

private:
    static int CheckedLength(std::size_t n);

    Bytes m_bytes;
};
