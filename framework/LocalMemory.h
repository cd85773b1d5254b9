#pragma once

// Memory that a Win32 call gave with LocalAlloc (SIDs and security descriptors it made,
// the strings of ConvertSidToStringSid, CommandLineToArgvW's array), freed with
// LocalFree: std::unique_ptr<T, LocalFreer>.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

struct LocalFreer {
    void operator()(void* block) const { ::LocalFree(block); }
};
