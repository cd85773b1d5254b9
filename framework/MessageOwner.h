#pragma once
// Whoever shows the system's messages to the station's user: the main dialog in the
// window program (a message box it owns), standard error in the command-line tool.
// The label code reports through this and never includes a window header.

class IMessageOwner {
public:
    enum : unsigned { mbOk = 0 };  // MB_OK: an OK button and no icon

    // text: NUL-terminated, in code page 936 as the system stores its texts.
    // caption: null for the application's name, else in code page 936 as well.
    virtual int MessageBox(const char* text, const char* caption = nullptr,
                           unsigned type = mbOk) = 0;

protected:
    ~IMessageOwner() = default;
};
