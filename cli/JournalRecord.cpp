#include "JournalRecord.h"

#include <nlohmann/json.hpp>

#include <cstring>

void JournalRecord::Clear()
{
    for (std::string* text :
         {&time, &event, &station, &version, &serialNumber, &uuid, &result, &by})
        text->clear();
    hasCycle = hasFlashExitCode = hasExitCode = hasVerified = verified = false;
    flashExitCode = exitCode = 0;
}

namespace {

using Json = nlohmann::json;

// nlohmann-json's SAX events for one line, kept only where they are the line's own
// members: no tree of the line is built, which is what makes the report faster than a
// parser that builds one.
class RecordReader {
public:
    explicit RecordReader(JournalRecord& record) : m_record(record) {}

    bool HasTimeAndEvent() const { return m_time && m_event; }

    bool null() { return Value(); }
    bool boolean(bool value)
    {
        if (Own() && m_member == Member::kVerified) {
            m_record.hasVerified = true;
            m_record.verified = value;
        }
        return Value();
    }
    bool number_integer(Json::number_integer_t value) { return Number(value); }
    bool number_unsigned(Json::number_unsigned_t value)
    {
        // An exit code is a DWORD, well inside int64; a larger number is no exit code.
        return Number(value > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(value));
    }
    bool number_float(Json::number_float_t, const Json::string_t&) { return Value(); }
    bool string(Json::string_t& value)
    {
        if (Own()) {
            if (std::string* text = Text()) {
                text->swap(value);
                if (m_member == Member::kTime)
                    m_time = true;
                if (m_member == Member::kEvent)
                    m_event = true;
            }
        }
        return Value();
    }
    bool binary(Json::binary_t&) { return Value(); }
    bool start_object(std::size_t)
    {
        if (m_depth == 0 && m_started)
            return false;  // a second value after the line's object
        m_started = true;
        ++m_depth;
        return true;
    }
    bool end_object()
    {
        --m_depth;
        return true;
    }
    bool start_array(std::size_t)
    {
        if (m_depth == 0)
            return false;  // the line is an array, not an object
        ++m_depth;
        return true;
    }
    bool end_array()
    {
        --m_depth;
        return true;
    }
    bool key(Json::string_t& name)
    {
        if (m_depth == 1)
            m_member = Which(name);
        return true;
    }
    // nlohmann-json calls it on the reader.
    // NOLINTNEXTLINE(readability-convert-member-functions-to-static)
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
    {
        return false;
    }

private:
    enum class Member {
        kOther,
        kTime,
        kEvent,
        kStation,
        kVersion,
        kSerialNumber,
        kUuid,
        kResult,
        kBy,
        kCycle,
        kFlashExitCode,
        kExitCode,
        kVerified,
    };

    static Member Which(const std::string& name)
    {
        struct Named {
            const char* name;
            Member member;
            bool text;  // may come as name + "Hex"
        };
        static const Named kNames[] = {
            {"time", Member::kTime, false},
            {"event", Member::kEvent, false},
            {"station", Member::kStation, true},
            {"version", Member::kVersion, false},
            {"serialNumber", Member::kSerialNumber, true},
            {"uuid", Member::kUuid, true},
            {"result", Member::kResult, false},
            {"by", Member::kBy, false},
            {"cycle", Member::kCycle, false},
            {"flashExitCode", Member::kFlashExitCode, false},
            {"exitCode", Member::kExitCode, false},
            {"verified", Member::kVerified, false},
        };
        const std::size_t size = name.size();
        const bool hex = size > 3 && name.compare(size - 3, 3, "Hex") == 0;
        for (const Named& n : kNames) {
            if (name == n.name)
                return n.member;
            if (hex && n.text && name.compare(0, size - 3, n.name) == 0 &&
                std::strlen(n.name) == size - 3)
                return n.member;
        }
        return Member::kOther;
    }

    // A value at the line's own level: the member named by the last key.
    bool Own() const { return m_depth == 1; }

    std::string* Text()
    {
        switch (m_member) {
        case Member::kTime: return &m_record.time;
        case Member::kEvent: return &m_record.event;
        case Member::kStation: return &m_record.station;
        case Member::kVersion: return &m_record.version;
        case Member::kSerialNumber: return &m_record.serialNumber;
        case Member::kUuid: return &m_record.uuid;
        case Member::kResult: return &m_record.result;
        case Member::kBy: return &m_record.by;
        case Member::kCycle: m_record.hasCycle = true; return nullptr;
        default: return nullptr;
        }
    }

    bool Number(std::int64_t value)
    {
        if (Own()) {
            switch (m_member) {
            case Member::kCycle: m_record.hasCycle = true; break;
            case Member::kFlashExitCode:
                m_record.hasFlashExitCode = true;
                m_record.flashExitCode = value;
                break;
            case Member::kExitCode:
                m_record.hasExitCode = true;
                m_record.exitCode = value;
                break;
            default: break;
            }
        }
        return Value();
    }

    // After a scalar: the line itself must be an object, not a lone value.
    bool Value() const { return m_depth > 0; }

    JournalRecord& m_record;
    int m_depth = 0;
    bool m_started = false;
    bool m_time = false;
    bool m_event = false;
    Member m_member = Member::kOther;
};

}  // namespace

bool ParseJournalRecord(std::string_view line, JournalRecord& record)
{
    record.Clear();
    RecordReader reader(record);
    // Strict: anything after the object, a second object too, makes the line garbage.
    return Json::sax_parse(line.begin(), line.end(), &reader) && reader.HasTimeAndEvent();
}
