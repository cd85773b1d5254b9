#pragma once
// What a process's access token says (Windows): the SIDs that the station's checks compare
// (its user, the owner it gives new objects, its integrity level), read once, copied out.

#include <windows.h>

#include <vector>

// The SID of kind (TokenUser, TokenOwner or TokenIntegrityLevel) in process's token (a
// handle with PROCESS_QUERY_LIMITED_INFORMATION), as its bytes; empty when the token
// cannot be opened or read, or for any other kind.
std::vector<unsigned char> TokenSid(HANDLE process, TOKEN_INFORMATION_CLASS kind);
