#pragma once
// A search of FindFirstFile's, owned here: closed with FindClose when the owner goes.
// std::unique_ptr<void, FindCloser>, given a handle other than INVALID_HANDLE_VALUE.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>

struct FindCloser {
    void operator()(HANDLE search) const { ::FindClose(search); }
};

using CFindHandle = std::unique_ptr<void, FindCloser>;
