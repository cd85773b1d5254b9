#include "ReportCommand.h"

#include "ConsoleText.h"
#include "Exceptions.h"
#include "ReportCsv.h"
#include "ReportHtml.h"
#include "ReportJson.h"
#include "ReportTable.h"
#include "StationReading.h"
#include "Terminal.h"
#include "TerminalPayload.h"
#include "file/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

const char kReportHelp[] =
    "  report PATH... one row a station for the journals of each PATH (a journal, a\n"
    "                 station folder, or a folder of collected station folders):\n"
    "                 version, last start, stop and line, cycles, flashes, failed,\n"
    "                 not verified, messages, lines skipped; --devices: one row a\n"
    "                 cycle that carried a serial number\n"
    "  trace TEXT PATH...\n"
    "                 the cycles whose serial number or UUID is TEXT, as report\n"
    "                 --devices writes them; status 1 when there is none\n";

namespace {

// Where the report goes: standard output as it is made, or the file of -o, replaced in
// one step when the report is whole. Raises CFileException when the file cannot be
// written.
class CReportOutput {
public:
    explicit CReportOutput(const Options& options)
    {
        if (options.outputNamed && !IsStandardStream(options.output)) {
            m_file = std::make_unique<CAtomicFile>(options.output);
        }
    }

    bool Terminal() const { return !m_file && IsTerminal(stdout); }

    void Add(const std::string& text)
    {
        m_pending += text;
        if (m_pending.size() >= kPieceBytes)
            Flush();
    }

    // False, with the cause on standard error, when standard output cannot be written.
    bool Finish()
    {
        Flush();
        if (m_file)
            m_file->Commit(false);
        if (m_failed)
            Report(std::string("write error: ") + std::strerror(m_error));
        return !m_failed;
    }

private:
    static constexpr std::size_t kPieceBytes = 1 << 16;

    void Flush()
    {
        if (m_file)
            m_file->Write(m_pending.data(), m_pending.size());
        else if (!m_failed && !m_pending.empty() && !WriteUtf8Text(m_pending, stdout)) {
            m_failed = true;
            m_error = errno ? errno : EIO;
        }
        m_pending.clear();
    }

    std::unique_ptr<CAtomicFile> m_file;
    std::string m_pending;
    bool m_failed = false;
    int m_error = 0;
};

std::string Header(ReportFormat format, const std::vector<const char*>& columns)
{
    return format == ReportFormat::kCsv ? kCsvByteOrderMark + CsvHeader(columns) : "";
}

std::string Line(ReportFormat format, const std::vector<const char*>& columns,
                 const std::vector<Cell>& cells)
{
    return format == ReportFormat::kCsv ? CsvRow(cells) : JsonRow(columns, cells);
}

}  // namespace

int RunReport(const Options& options, bool devices, const std::vector<const char*>& paths,
              const std::function<bool(const DeviceRow&)>& keep, std::uint64_t& devicesWritten)
{
    try {
        CReportOutput out(options);
        const ReportFormat format = options.format;
        // JSON Lines and CSV rows go out as they are read; a table's widths and a page's
        // cards need every row first.
        const bool streamed = format == ReportFormat::kJson || format == ReportFormat::kCsv;
        std::vector<DeviceRow> held;
        const std::vector<const char*> deviceColumns = DeviceColumns();
        const std::vector<const char*> stationColumns = StationColumns();
        if (devices)
            out.Add(Header(format, deviceColumns));
        std::vector<StationRow> stations;
        const bool read = ReadStations(
            paths, options.since,
            [&](const DeviceRow& row) {
                if (!devices && format != ReportFormat::kHtml)
                    return;
                if (keep && !keep(row))
                    return;
                ++devicesWritten;
                if (devices && streamed)
                    out.Add(Line(format, deviceColumns, DeviceCells(row)));
                else
                    held.push_back(row);
            },
            stations);
        if (format == ReportFormat::kHtml) {
            out.Add(ReportPage(stations, held));
        } else if (format == ReportFormat::kText) {
            std::vector<std::vector<Cell>> rows;
            if (devices)
                for (const DeviceRow& row : held)
                    rows.push_back(DeviceCells(row));
            else
                for (const StationRow& row : stations)
                    rows.push_back(StationCells(row));
            out.Add(TableText(devices ? deviceColumns : stationColumns, rows, out.Terminal()));
        } else if (!devices) {
            out.Add(Header(format, stationColumns));
            for (const StationRow& row : stations)
                out.Add(Line(format, stationColumns, StationCells(row)));
        }
        const bool written = out.Finish();
        return read && written ? kExitDone : kExitFailed;
    } catch (const CException& e) {
        Report(std::string("cannot write ") + e.GetErrorMessage().GetString());
        return kExitFailed;
    }
}

int RunReportCommand(const Options& options, int operands, char** operand)
{
    std::uint64_t devicesWritten = 0;
    return RunReport(options, options.devices,
                     std::vector<const char*>(operand, operand + operands), nullptr,
                     devicesWritten);
}
