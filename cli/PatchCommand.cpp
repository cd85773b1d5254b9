#include "PatchCommand.h"

#include "CommandLine.h"
#include "Exceptions.h"
#include "HandOverCommand.h"
#include "Journal.h"
#include "Messages.h"
#include "Terminal.h"

#include <cstring>
#include <string>

int RunPatchCommand(const Options& options, const char* serial)
{
    CString serialNumber;
    if (!ExactArgument(serial, serialNumber)) {
        // A character the station's code page cannot hold: refused as the window refuses
        // it, before the script is touched.
        Report(SystemText(kSerialNumberRefusedText));
        return kExitFailed;
    }
    if (serialNumber.IsEmpty()) {
        Report(SystemText(kEnterSerialNumberText));
        return kExitFailed;
    }
    // cmd reads a running script again by its byte offset after each command: rewritten
    // under it, the flash would run the tail of one command or skip part of another.
    if (FolderTarvikRefusesPatch())
        return kExitFailed;
    SerialPatchOutcome outcome = SerialPatchOutcome::patched;
    try {
        PatchSerialScript(serialNumber, options.script, &outcome);
    } catch (const CInvalidArgException& e) {
        // Our own refusals carry the system's text, in code page 936.
        Report(SystemText(e.GetErrorMessage().GetString()));
        return kExitFailed;
    } catch (const CException& e) {
        Report(e.GetErrorMessage().GetString());
        return kExitFailed;
    }
    if (outcome == SerialPatchOutcome::noToken) {
        Report(std::string(options.script) + " holds no serial-number token " + kSerialMarker +
               " ...\": nothing was patched, the script is untouched");
        return kExitFailed;
    }
    // The station's own flashing script, patched by hand: noted in the folder's journal
    // as the window notes its patches.
    if (std::strcmp(options.script, kSerialScriptFileName) == 0)
        Journal(
            JournalLine("patched").Utf8("by", "tarvik-label").Text("serialNumber", serialNumber));
    return kExitDone;
}
