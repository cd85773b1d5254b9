#pragma once
// The user this process runs as (Windows): the SID of its token's user, which the
// temporary file of a replace gives its only access entry to.

#include "text/CString.h"

// The SID in SDDL ("S-1-5-21-..."); empty when the process's token cannot be read.
CString ProcessUserSid();
