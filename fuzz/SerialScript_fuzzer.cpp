// The flashing script's text transformation against the step-by-step model: for any
// script and serial number in any code page, PatchScriptText changes the text exactly
// as the model does, and reports "nothing to change" exactly when the model's text is
// the script itself. For a serial number that IsAcceptableSerialNumber lets through
// (checked against its own model), patching the result again with the same number
// changes nothing: the token it wrote is found whole.
//
// Input: a code-page byte, the serial number (a length-prefixed run of bytes, up to its
// first NUL as the edit box gives a C string), then the script (up to its first NUL:
// the patcher refuses scripts that hold one before this text is made).

#include "Exceptions.h"
#include "FuzzSupport.h"
#include "SerialScript.h"
#include "SerialScriptOracle.h"
#include "text/CodePage.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::string Bytes(const CString& s)
{
    return std::string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const unsigned page = fuzz::CodePageFor(in.ConsumeIntegral<std::uint8_t>());
    CCodePage::SetAnsi(page);
    // NOLINTNEXTLINE(readability-redundant-string-cstr): cut at the first NUL
    const std::string serial = in.ConsumeRandomLengthString(64).c_str();
    // NOLINTNEXTLINE(readability-redundant-string-cstr): cut at the first NUL
    const std::string script = in.ConsumeRemainingBytesAsString().c_str();

    try {
        const std::string expected = oracle::PatchScriptText(script, serial, page);
        const CString untouched("(not written)");
        CString out = untouched;
        const bool changed = PatchScriptText(CString(script.c_str()), CString(serial.c_str()), out);
        if (changed) {
            fuzz::Check(expected != script,
                        "PatchScriptText reports a change the model does not make");
            if (Bytes(out) != expected)
                fuzz::Fail("PatchScriptText", expected, Bytes(out));
        } else {
            if (expected != script)
                fuzz::Fail("PatchScriptText reports nothing to change", expected, script);
            fuzz::Check(out == untouched,
                        "PatchScriptText wrote out while reporting nothing to change");
        }

        const bool acceptable = IsAcceptableSerialNumber(CString(serial.c_str()));
        fuzz::Check(acceptable == oracle::IsAcceptableSerialNumber(serial, page),
                    "IsAcceptableSerialNumber");
        if (acceptable && changed) {
            CString again = untouched;
            // The patched script patched again, on purpose.
            // NOLINTNEXTLINE(readability-suspicious-call-argument)
            if (PatchScriptText(out, CString(serial.c_str()), again))
                fuzz::Fail("a second patch with the same serial number changes the script",
                           Bytes(out), Bytes(again));
        }
    } catch (const CException& e) {
        fuzz::Fail("an exception from the patcher", "", e.GetErrorMessage().GetString());
    }
    return 0;
}
