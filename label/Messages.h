#pragma once
// The system's own texts, stored in code page 936 as the station shows them.

// "Info.txt 文件读取失败,请重新尝试!": reading Info.txt failed, please try again.
inline constexpr char kInfoReadFailedText[] =
    "Info.txt \xCE\xC4\xBC\xFE\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC,"
    "\xC7\xEB\xD6\xD8\xD0\xC2\xB3\xA2\xCA\xD4!";

// "请输入序列号!": please enter the serial number.
inline constexpr char kEnterSerialNumberText[] = "\xC7\xEB\xCA\xE4\xC8\xEB\xD0\xF2\xC1\xD0\xBA\xC5!";

// "序列号不能包含双引号或控制字符!": the serial number may not contain a double quote
// or a control character.
inline constexpr char kSerialNumberRefusedText[] =
    "\xD0\xF2\xC1\xD0\xBA\xC5\xB2\xBB\xC4\xDC\xB0\xFC\xBA\xAC\xCB\xAB"
    "\xD2\xFD\xBA\xC5\xBB\xF2\xBF\xD8\xD6\xC6\xD7\xD6\xB7\xFB!";
