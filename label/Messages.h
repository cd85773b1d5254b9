#pragma once
// The system's own texts, stored in code page 936 as the station shows them.

// "Info.txt 文件读取失败,请重新尝试!": reading Info.txt failed, please try again.
inline constexpr char kInfoReadFailedText[] =
    "Info.txt \xCE\xC4\xBC\xFE\xB6\xC1\xC8\xA1\xCA\xA7\xB0\xDC,"
    "\xC7\xEB\xD6\xD8\xD0\xC2\xB3\xA2\xCA\xD4!";

// "请输入序列号!": please enter the serial number.
inline constexpr char kEnterSerialNumberText[] =
    "\xC7\xEB\xCA\xE4\xC8\xEB\xD0\xF2\xC1\xD0\xBA\xC5!";

// "序列号不能包含双引号、控制字符、% ! & | < > ^ 或本机字符集以外的字符!": the serial
// number may not contain a double quote, a control character, % ! & | < > ^, or a
// character outside this machine's character set.
inline constexpr char kSerialNumberRefusedText[] =
    "\xD0\xF2\xC1\xD0\xBA\xC5\xB2\xBB\xC4\xDC\xB0\xFC\xBA\xAC\xCB\xAB"
    "\xD2\xFD\xBA\xC5\xA1\xA2\xBF\xD8\xD6\xC6\xD7\xD6\xB7\xFB\xA1\xA2"
    "% ! & | < > ^ \xBB\xF2\xB1\xBE\xBB\xFA\xD7\xD6\xB7\xFB\xBC\xAF\xD2\xD4"
    "\xCD\xE2\xB5\xC4\xD7\xD6\xB7\xFB!";

// "序列号太长:FlashSerialNumber.cmd 中的一行不能超过 8191 个字符!": the serial number is
// too long: a line of FlashSerialNumber.cmd may not exceed 8191 characters.
inline constexpr char kSerialNumberTooLongText[] =
    "\xD0\xF2\xC1\xD0\xBA\xC5\xCC\xAB\xB3\xA4:FlashSerialNumber.cmd "
    "\xD6\xD0\xB5\xC4\xD2\xBB\xD0\xD0\xB2\xBB\xC4\xDC\xB3\xAC\xB9\xFD 8191 "
    "\xB8\xF6\xD7\xD6\xB7\xFB!";
