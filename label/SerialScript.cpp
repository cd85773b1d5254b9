#include "SerialScript.h"

#include "Exceptions.h"

// Filled in with the serial-number patcher.
bool IsAcceptableSerialNumber(const CString&) { return true; }
bool PatchScriptText(const CString&, const CString&, CString&) { return false; }
int PatchSerialScript(const CString&) { throw CInvalidArgException("not built yet"); }
