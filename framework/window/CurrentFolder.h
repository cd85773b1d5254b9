#pragma once

// The process's current folder as the system gives it in full; empty where it cannot be
// had (or changed while it was read).

#include <string>

std::wstring CurrentFolder();
