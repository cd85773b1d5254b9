#pragma once
// The system's own texts, in code page 936 as the station shows them, each with its
// English twin (...English). They are written once, in UTF-8, in Messages.txt beside
// this header; the build converts them into the constants included here.

#include "MessagesCp936.h"
