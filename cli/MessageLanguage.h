#pragma once
// Which language tarvik-label speaks, and the English of the system's texts.
//
// The system's own texts are Chinese (code page 936, label/Messages.h). tarvik-label says
// them only to a user whose language is Chinese, in the terminal's charset; everyone
// else, and a terminal whose charset cannot hold them, gets their English twins. On
// Linux the language is the locale's for messages, on Windows the user interface's, as
// the framework's texts are chosen there (framework/window/ResourceText.h).

#include <string>

// Whether the locale named for messages is Chinese. The locale for messages is the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty (each may be null), as
// POSIX orders them; it is Chinese when its language is zh ("zh", "zh_CN.UTF-8",
// "zh_TW@...", ...). None set: the C locale, English.
bool LocaleNamesChinese(const char* lcAll, const char* lcMessages, const char* lang);

// Whether this run speaks Chinese: on Linux LocaleNamesChinese of the environment, on
// Windows a user interface language whose primary language is Chinese.
bool MessagesInChinese();

// The English twin of a system text (code page 936) as tarvik-label reports it: one of
// the texts of Messages.h, possibly filled in (%n, ASCII without spaces) and possibly
// after an ASCII prefix such as a file's name ("Info.txt "). "" when text is none of
// them.
std::string EnglishOfSystemText(const std::string& text936);
