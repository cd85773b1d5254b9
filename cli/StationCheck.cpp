#include "StationCheck.h"

#include "SerialScript.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// A file name as cmd takes it: without its quotes and a leading .\ .
std::string PlainName(const std::string& name)
{
    std::string unquoted;
    for (char c : name)
        if (c != '"')
            unquoted += c;
    if (unquoted.size() > 2 && unquoted[0] == '.' && (unquoted[1] == '\\' || unquoted[1] == '/'))
        unquoted.erase(0, 2);
    return unquoted;
}

bool IsInfoTxt(const std::string& name)
{
    return SameName(PlainName(name), "Info.txt");
}

// One command of a script, as the scanner below cuts it.
struct Command {
    std::size_t begin;  // its bytes in the script: [begin, end)
    std::size_t end;
    int line;                        // the physical line it starts on, from 1
    bool condition;                  // a for or if command, or inside a block of one
    bool comment;                    // rem or ::
    std::vector<std::string> words;  // split at blanks outside quotes, quotes kept
};

// The script cut into commands, and for each byte whether cmd takes it literally
// (quoted, or after a ^), as the header says.
struct Scanned {
    std::vector<Command> commands;
    std::vector<bool> literal;  // per byte
    std::vector<bool> quoted;   // per byte: inside quotes (a quote itself: the state before it)
};

// The line ends in script[from, to).
int LineEnds(const std::string& script, std::size_t from, std::size_t to)
{
    return static_cast<int>(std::count(script.begin() + static_cast<std::ptrdiff_t>(from),
                                       script.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
}

// The physical line of the byte at `at`, from 1.
int LineOf(const std::string& script, std::size_t at)
{
    return 1 + LineEnds(script, 0, at);
}

bool IsConditionWord(const std::string& word)
{
    return SameName(word, "if") || SameName(word, "for") || SameName(word, "else") ||
           SameName(word, "do");
}

// A redirection word: >x, >>x, 1>x, 2>&1, <x, or the operator alone.
bool IsRedirection(const std::string& word, bool& operatorAlone)
{
    std::size_t i = 0;
    if (!word.empty() && word[0] >= '0' && word[0] <= '9')
        i = 1;
    if (i >= word.size() || (word[i] != '>' && word[i] != '<'))
        return false;
    std::size_t j = i + 1;
    if (j < word.size() && word[j] == '>')
        ++j;
    if (j < word.size() && word[j] == '&')
        ++j;
    operatorAlone = j == word.size();
    return true;
}

// A command's first word without its leading @s.
std::string WithoutAts(const std::string& word)
{
    const std::size_t first = word.find_first_not_of('@');
    return first == std::string::npos ? std::string() : word.substr(first);
}

// The words of a command without its redirections and a leading @.
std::vector<std::string> CommandWords(const std::vector<std::string>& words)
{
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < words.size(); ++i) {
        bool operatorAlone = false;
        if (IsRedirection(words[i], operatorAlone)) {
            if (operatorAlone)
                ++i;  // its target
            continue;
        }
        std::string word = kept.empty() ? WithoutAts(words[i]) : words[i];
        if (!word.empty())
            kept.push_back(word);
    }
    return kept;
}

// Cuts a script into commands, a byte at a time, as the header says cmd reads it. What
// the decisions need of the command so far (its first word, whether a redirection's
// target comes next) is kept as each word ends, so every byte costs the same however
// long its word or its line: the time is linear in the script's size.
class Scanner {
public:
    explicit Scanner(const std::string& script) : m_script(script)
    {
        m_s.literal.assign(script.size(), false);
        m_s.quoted.assign(script.size(), false);
    }

    Scanned Run()
    {
        for (m_at = 0; m_at < m_script.size(); ++m_at) {
            m_s.quoted[m_at] = m_quoted;
            Take(m_script[m_at]);
        }
        EndCommand(m_script.size());
        return std::move(m_s);
    }

private:
    void Take(char c)
    {
        if (c == '\n') {
            // A line end closes quotes and the command (a ^ before it is taken below).
            m_quoted = false;
            EndCommand(m_at);
            ++m_line;
            m_current.line = m_line;
        } else if (c == '\r' || m_current.comment) {
            // nothing: a CR is dropped, a comment runs to the line's end
        } else if (c == '"') {
            m_quoted = !m_quoted;
            Append(c);
        } else if (m_quoted) {
            m_s.literal[m_at] = true;
            Append(c);
        } else if (c == '^' && m_at + 1 < m_script.size()) {
            Escape();
        } else if (c == ' ' || c == '\t') {
            EndWord();
        } else {
            TakeUnquoted(c);
        }
    }

    void TakeUnquoted(char c)
    {
        if (c == ':' && m_at + 1 < m_script.size() && m_script[m_at + 1] == ':' && AtStart()) {
            m_current.comment = true;
            Append(c);
        } else if (c == '&' || c == '|') {
            // What follows on the line belongs to the same for or if.
            const bool condition = m_current.condition || IsCondition();
            EndCommand(m_at);
            m_inherited = condition;
        } else if (c == '(' && (AtStart() || IsCondition())) {
            const bool condition = IsCondition();
            EndCommand(m_at);
            m_blocks.push_back(condition);
        } else if (c == ')' && !m_blocks.empty()) {
            EndCommand(m_at);
            m_inherited = m_blocks.back();
            m_blocks.pop_back();
        } else {
            Append(c);
            NoticeRem();
        }
    }

    // ^: the next character as it is; before a line end, the line goes on.
    void Escape()
    {
        std::size_t next = m_at + 1;
        if (m_script[next] == '\r' && next + 1 < m_script.size() && m_script[next + 1] == '\n')
            ++next;
        if (m_script[next] == '\n') {
            ++m_line;
        } else {
            m_s.literal[next] = true;
            Append(m_script[next]);
        }
        m_at = next;
    }

    // "rem" is the command once the word after it starts.
    void NoticeRem()
    {
        const std::size_t next = m_at + 1;
        const bool wordEnds = next >= m_script.size() || m_script[next] == ' ' ||
                              m_script[next] == '\t' || m_script[next] == '\r' ||
                              m_script[next] == '\n';
        if (wordEnds && m_kept == 0 && !m_targetNext && SameName(WithoutAts(m_word), "rem"))
            m_current.comment = true;
    }

    void Append(char c)
    {
        m_word += c;
        m_wordOpen = true;
    }

    void EndWord()
    {
        if (!m_wordOpen)
            return;
        bool operatorAlone = false;
        if (m_targetNext) {
            m_targetNext = false;
        } else if (IsRedirection(m_word, operatorAlone)) {
            m_targetNext = operatorAlone;
        } else if (m_kept > 0) {
            ++m_kept;
        } else if (const std::string first = WithoutAts(m_word); !first.empty()) {
            m_conditionWord = IsConditionWord(first);
            ++m_kept;
        }
        m_current.words.push_back(std::move(m_word));
        m_word.clear();
        m_wordOpen = false;
    }

    // Whether the command has no word yet but redirections and @.
    bool AtStart() const
    {
        if (m_kept > 0)
            return false;
        bool operatorAlone = false;
        return !m_wordOpen || m_targetNext || IsRedirection(m_word, operatorAlone) ||
               m_word.find_first_not_of('@') == std::string::npos;
    }

    bool IsCondition() const
    {
        return m_inherited || (!m_blocks.empty() && m_blocks.back()) || m_conditionWord;
    }

    void EndCommand(std::size_t at)
    {
        EndWord();
        m_current.end = at;
        m_current.condition = m_current.condition || IsCondition();
        if (!m_current.words.empty())
            m_s.commands.push_back(std::move(m_current));
        m_current = Command{at + 1, at + 1, m_line, false, false, {}};
        m_inherited = false;
        m_kept = 0;
        m_targetNext = false;
        m_conditionWord = false;
    }

    const std::string& m_script;
    Scanned m_s;
    std::size_t m_at = 0;  // the byte being taken
    int m_line = 1;
    std::vector<bool> m_blocks;  // open ( blocks: whether each is a for's or an if's
    bool m_inherited = false;    // the command goes on a for or if before it on the line
    Command m_current{0, 0, 1, false, false, {}};
    std::string m_word;
    bool m_quoted = false;
    bool m_wordOpen = false;
    // Of the command's ended words:
    std::size_t m_kept = 0;        // those that are neither a redirection nor its target
    bool m_targetNext = false;     // the last was a redirection's operator alone
    bool m_conditionWord = false;  // the first kept one is if, for, else or do
};

Scanned Scan(const std::string& script)
{
    return Scanner(script).Run();
}

const Command* CommandAt(const Scanned& s, std::size_t at)
{
    for (const Command& command : s.commands)
        if (at >= command.begin && at < command.end)
            return &command;
    return nullptr;
}

}  // namespace

TokenVerdict CheckTokenPlace(const std::string& script)
{
    const Scanned s = Scan(script);
    TokenVerdict verdict{TokenPlace::missing, 0, {}};
    std::vector<std::size_t> found;
    const std::size_t markerLength = std::strlen(kSerialMarker);
    int line = 1;
    std::size_t counted = 0;  // the line ends before it are in line
    for (std::size_t at = script.find(kSerialMarker); at != std::string::npos;
         at = script.find(kSerialMarker, at + markerLength)) {
        found.push_back(at);
        line += LineEnds(script, counted, at);
        counted = at;
        verdict.lines.push_back(line);
    }
    if (found.empty())
        return verdict;
    verdict.line = verdict.lines[0];
    if (found.size() > 1) {
        verdict.place = TokenPlace::several;
        return verdict;
    }
    const std::size_t quote = found[0] + 1;
    const std::size_t lineEnd = script.find('\n', quote);
    const std::size_t closing = script.find('"', found[0] + markerLength);
    const Command* command = CommandAt(s, quote);
    if (command && command->comment)
        verdict.place = TokenPlace::inComment;
    else if (s.quoted[quote])
        verdict.place = TokenPlace::insideQuotes;
    else if (closing == std::string::npos || closing > lineEnd)
        verdict.place = TokenPlace::unclosed;
    else if (command && command->condition)
        verdict.place = TokenPlace::inForOrIf;
    else
        verdict.place = TokenPlace::quoted;
    return verdict;
}

namespace {

// The target of the unquoted > at `at` (and a second >), as cmd takes it: its quotes
// and escapes dropped, up to a blank or an operator that is neither quoted nor
// escaped; "" for a handle (2>&1).
std::string RedirectionTarget(const std::string& script, const Scanned& s, std::size_t at,
                              std::size_t end)
{
    std::size_t j = at + 1;
    if (j < end && script[j] == '>')
        ++j;
    if (j < end && script[j] == '&')
        return std::string();
    while (j < end && (script[j] == ' ' || script[j] == '\t'))
        ++j;
    std::string target;
    for (; j < end; ++j) {
        const char c = script[j];
        const bool plain = !s.quoted[j] && !s.literal[j];
        if (c == '\r' || c == '\n' || (plain && std::strchr(" \t<>&|()", c)))
            break;
        if (c != '"' && !(plain && c == '^'))
            target += c;
    }
    return target;
}

// The first redirection into Info.txt in the command: where its > stands; npos when none.
std::size_t RedirectionIntoInfo(const std::string& script, const Scanned& s, const Command& command)
{
    const std::size_t end = std::min(command.end, script.size());
    for (std::size_t i = command.begin; i < end; ++i)
        if (script[i] == '>' && !s.literal[i] && !s.quoted[i] &&
            IsInfoTxt(RedirectionTarget(script, s, i, end)))
            return i;
    return std::string::npos;
}

// move, ren or rename, also after an if's condition, with Info.txt last.
bool RenamesToInfo(const Command& command)
{
    const std::vector<std::string> words = CommandWords(command.words);
    if (words.size() < 3 || !IsInfoTxt(words.back()) || IsInfoTxt(words[words.size() - 2]))
        return false;
    for (std::size_t k = 0; k + 2 < words.size(); ++k)
        if (SameName(words[k], "move") || SameName(words[k], "ren") || SameName(words[k], "rename"))
            return true;
    return false;
}

}  // namespace

InfoWritingVerdict CheckInfoWriting(const std::string& script)
{
    const Scanned s = Scan(script);
    int renamedOn = 0;
    for (const Command& command : s.commands) {
        if (command.comment)
            continue;
        if (const std::size_t at = RedirectionIntoInfo(script, s, command); at != std::string::npos)
            return InfoWritingVerdict{InfoWriting::redirected, LineOf(script, at)};
        if (renamedOn == 0 && RenamesToInfo(command))
            renamedOn = command.line;
    }
    if (renamedOn != 0)
        return InfoWritingVerdict{InfoWriting::renamed, renamedOn};
    return InfoWritingVerdict{InfoWriting::unseen, 0};
}

namespace {

// The names of the %NAME...% (mark '%') or !NAME...! (mark '!') references in text,
// lowered, each with where it starts and ends in text ([begin, end), the marks included).
struct Reference {
    std::string name;
    std::size_t begin;
    std::size_t end;
};
std::vector<Reference> References(const std::string& text, char mark)
{
    std::vector<Reference> found;
    for (std::size_t at = text.find(mark); at != std::string::npos;) {
        const std::size_t close = text.find(mark, at + 1);
        if (close == std::string::npos)
            break;
        const std::string inner = text.substr(at + 1, close - at - 1);
        std::string name = inner.substr(0, inner.find(':'));
        for (char& c : name)
            c = Lower(c);
        if (!name.empty())
            found.push_back(Reference{name, at, close + 1});
        at = text.find(mark, close + 1);
    }
    return found;
}

bool HoldsSerial(const std::string& text, const std::set<std::string>& names)
{
    if (text.find("Serial Number:") != std::string::npos)
        return true;
    for (const char mark : {'%', '!'})
        for (const Reference& r : References(text, mark))
            if (names.count(r.name))
                return true;
    return false;
}

// The operands of an if's comparison: A==B in one word or more, or A op B.
std::vector<std::string> ComparedWords(const std::vector<std::string>& words)
{
    std::size_t i = 0;
    if (i < words.size() && SameName(words[i], "else"))
        ++i;
    if (i >= words.size() || !SameName(words[i], "if"))
        return {};
    ++i;
    if (i < words.size() && SameName(words[i], "/i"))
        ++i;
    if (i < words.size() && SameName(words[i], "not"))
        ++i;
    if (i >= words.size())
        return {};
    for (const char* test : {"exist", "errorlevel", "defined", "cmdextversion"})
        if (SameName(words[i], test))
            return {};
    const std::string& first = words[i];
    const std::string second = i + 1 < words.size() ? words[i + 1] : std::string();
    const std::string third = i + 2 < words.size() ? words[i + 2] : std::string();
    if (first.find("==") != std::string::npos)
        return first.size() >= 2 && first.compare(first.size() - 2, 2, "==") == 0
                   ? std::vector<std::string>{first, second}
                   : std::vector<std::string>{first};
    if (second.rfind("==", 0) == 0)
        return second == "==" ? std::vector<std::string>{first, third}
                              : std::vector<std::string>{first, second};
    for (const char* op : {"equ", "neq", "lss", "leq", "gtr", "geq"})
        if (SameName(second, op))
            return {first, third};
    return {};
}

}  // namespace

namespace {

// A set command's variable, lowered, added to names when its value holds the serial
// number.
void NoteSerialVariable(const std::vector<std::string>& words, std::set<std::string>& names)
{
    std::string assignment;
    for (std::size_t k = 1; k < words.size(); ++k)
        if (!assignment.empty() || words[k][0] != '/')  // set /p, set /a
            assignment += (assignment.empty() ? "" : " ") + words[k];
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos || !HoldsSerial(assignment.substr(equals + 1), names))
        return;
    std::string name;
    for (char c : assignment.substr(0, equals))
        if (c != '"')
            name += Lower(c);
    names.insert(name);
}

}  // namespace

std::vector<SerialComparison> SerialComparisons(const std::string& script)
{
    const Scanned s = Scan(script);
    std::set<std::string> names;  // lowered
    std::vector<SerialComparison> found;
    for (const Command& command : s.commands) {
        const std::vector<std::string> words = CommandWords(command.words);
        if (command.comment || words.empty())
            continue;
        if (SameName(words[0], "set")) {
            NoteSerialVariable(words, names);
            continue;
        }
        for (const std::string& operand : ComparedWords(words))
            for (const Reference& r : References(operand, '%')) {
                if (!names.count(r.name))
                    continue;
                const std::string expansion = operand.substr(r.begin, r.end - r.begin);
                const std::size_t nameEnd = std::min(expansion.find(':'), expansion.size() - 1);
                found.push_back(
                    SerialComparison{command.line, expansion, expansion.substr(1, nameEnd - 1)});
            }
    }
    return found;
}

bool OthersMayRead(unsigned fileMode, unsigned folderMode)
{
    return ((fileMode & 040u) && (folderMode & 010u)) || ((fileMode & 004u) && (folderMode & 001u));
}

PosixWriters CheckPosixWriters(unsigned mode, unsigned owner, unsigned running)
{
    if (mode & 022u)  // S_IWGRP | S_IWOTH
        return PosixWriters::groupOrOthers;
    if (owner != running && owner != 0)
        return PosixWriters::foreignOwner;
    return PosixWriters::ownerAlone;
}

std::vector<std::string> UntrustedWriters(const std::vector<AccessEntry>& entries,
                                          const std::string& ownerSid, bool nullDacl)
{
    // Administrators, SYSTEM, TrustedInstaller.
    static const char* const kTrusted[] = {
        "S-1-5-32-544",
        "S-1-5-18",
        "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
    };
    // FILE_WRITE_DATA (ADD_FILE), FILE_APPEND_DATA (ADD_SUBDIRECTORY), FILE_WRITE_EA,
    // FILE_DELETE_CHILD, FILE_WRITE_ATTRIBUTES, DELETE, WRITE_DAC, WRITE_OWNER,
    // GENERIC_ALL, GENERIC_WRITE, MAXIMUM_ALLOWED.
    constexpr std::uint32_t kWriting = 0x2u | 0x4u | 0x10u | 0x40u | 0x100u | 0x10000u | 0x40000u |
                                       0x80000u | 0x10000000u | 0x40000000u | 0x02000000u;
    std::vector<std::string> writers;
    auto add = [&](const std::string& sid) {
        for (const char* trusted : kTrusted)
            if (sid == trusted)
                return;
        for (const std::string& seen : writers)
            if (seen == sid)
                return;
        writers.push_back(sid);
    };
    if (!ownerSid.empty())
        add(ownerSid);
    if (nullDacl) {
        add("S-1-1-0");
        return writers;
    }
    for (const AccessEntry& entry : entries)
        if (entry.allows && !entry.inheritOnly && (entry.mask & kWriting))
            add(entry.sid);
    return writers;
}

std::vector<std::string> UntrustedReaders(const std::vector<AccessEntry>& entries,
                                          const std::string& ownerSid, bool nullDacl)
{
    // FILE_READ_DATA, FILE_EXECUTE, GENERIC_ALL, GENERIC_EXECUTE, GENERIC_READ,
    // MAXIMUM_ALLOWED: the rights a handle's share access counts as reading.
    constexpr std::uint32_t kReading =
        0x1u | 0x20u | 0x10000000u | 0x20000000u | 0x80000000u | 0x02000000u;
    std::vector<AccessEntry> readers;
    for (const AccessEntry& entry : entries)
        if (entry.allows && !entry.inheritOnly && (entry.mask & kReading))
            readers.push_back(AccessEntry{entry.sid, 0x2u, true, false});
    // Named once, as UntrustedWriters names them; those it names for writing left out.
    std::vector<std::string> named = UntrustedWriters(readers, std::string(), nullDacl);
    const std::vector<std::string> writers = UntrustedWriters(entries, ownerSid, nullDacl);
    named.erase(std::remove_if(named.begin(), named.end(),
                               [&](const std::string& sid) {
                                   return std::find(writers.begin(), writers.end(), sid) !=
                                          writers.end();
                               }),
                named.end());
    return named;
}

bool IsStationFileSystem(const std::string& name)
{
    return SameName(name, "NTFS") || SameName(name, "ReFS");
}

namespace {

// The string value of "key" in a JSON object's text, unescaped as far as a time and an
// event name need (\" and \\); false when there is none.
bool StringField(const std::string& line, const char* key, std::string& value)
{
    const std::string quotedKey = std::string("\"") + key + "\"";
    for (std::size_t at = line.find(quotedKey); at != std::string::npos;
         at = line.find(quotedKey, at + 1)) {
        std::size_t i = at + quotedKey.size();
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size() || line[i] != ':')
            continue;
        ++i;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size() || line[i] != '"')
            continue;
        std::string text;
        for (++i; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                text += line[++i];
                continue;
            }
            if (line[i] == '"') {
                value = text;
                return true;
            }
            text += line[i];
        }
        return false;  // cut short
    }
    return false;
}

}  // namespace

namespace {

// The time and event of one journal line; false when it is no object with a time.
bool JournalLine(std::string line, std::string& time, std::string& event)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty() || line[0] != '{' || line.back() != '}' || !StringField(line, "time", time))
        return false;
    event.clear();
    static_cast<void>(StringField(line, "event", event));  // a line without one still counts
    return true;
}

bool NamesASymbol(const std::string& event)
{
    std::string lowered;
    for (char c : event)
        lowered += Lower(c);
    return lowered.find("symbol") != std::string::npos;
}

}  // namespace

JournalCycle LastJournalCycle(const std::string& tail)
{
    JournalCycle cycle;
    // From the end, line by line. A last line without its LF may be cut short by a power
    // cut, and the first may be cut by where the tail starts: each is tried, and passed
    // over when it does not hold its fields.
    std::size_t end = tail.size();
    for (;;) {
        const std::size_t newline = end == 0 ? std::string::npos : tail.rfind('\n', end - 1);
        const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
        std::string time;
        std::string event;
        if (JournalLine(tail.substr(start, end - start), time, event)) {
            if (!cycle.any) {
                cycle.any = true;
                cycle.lastTime = time;
                cycle.lastEvent = event;
            }
            if (NamesASymbol(event)) {
                cycle.shownTime = time;
                return cycle;
            }
        }
        if (start == 0)
            return cycle;
        end = start - 1;
    }
}

bool LooksLikeUtf8PastAscii(const std::string& bytes)
{
    bool past = false;
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = DecodeUtf8(bytes.data() + i, bytes.size() - i).length;
        if (length == 0)
            return false;
        past = true;
        i += length;
    }
    return past;
}

namespace {

// Little-endian reads from an image, each checked against its end: a read past it
// makes the reader bad, and every later read gives 0.
class ImageReader {
public:
    explicit ImageReader(const std::string& image) : m_image(image) {}
    std::uint32_t U16(std::uint64_t at) { return Bytes(at, 2); }
    std::uint32_t U32(std::uint64_t at) { return Bytes(at, 4); }
    bool Good() const { return m_good; }

private:
    std::uint32_t Bytes(std::uint64_t at, unsigned count)
    {
        if (!m_good || at > m_image.size() || m_image.size() - at < count) {
            m_good = false;
            return 0;
        }
        std::uint32_t value = 0;
        for (unsigned i = count; i > 0; --i)
            value = (value << 8) | static_cast<unsigned char>(m_image[at + i - 1]);
        return value;
    }

    const std::string& m_image;
    bool m_good = true;
};

// The file offset of a relative virtual address, through the section table; 0 when no
// section holds it.
std::uint64_t OffsetOfRva(ImageReader& read, std::uint64_t sections, unsigned count,
                          std::uint32_t rva)
{
    for (unsigned i = 0; i < count && read.Good(); ++i) {
        const std::uint64_t section = sections + std::uint64_t(40) * i;
        const std::uint32_t virtualSize = read.U32(section + 8);
        const std::uint32_t address = read.U32(section + 12);
        const std::uint32_t rawSize = read.U32(section + 16);
        const std::uint32_t rawStart = read.U32(section + 20);
        const std::uint32_t extent = std::max(virtualSize, rawSize);
        if (rva >= address && rva - address < extent)
            return std::uint64_t(rawStart) + (rva - address);
    }
    return 0;
}

// The offset of entry `id` (or the first entry when id is 0) of the resource directory
// at `directory`, relative to the resource section's start; its high bit says whether
// it is a directory. 0 when there is none.
std::uint32_t ResourceEntry(ImageReader& read, std::uint64_t directory, std::uint32_t id)
{
    const std::uint32_t named = read.U16(directory + 12);
    const std::uint32_t ids = read.U16(directory + 14);
    for (std::uint32_t i = 0; i < named + ids && i < 4096 && read.Good(); ++i) {
        const std::uint64_t entry = directory + 16 + std::uint64_t(8) * i;
        const std::uint32_t name = read.U32(entry);
        if (id == 0 || name == id)
            return read.U32(entry + 4);
    }
    return 0;
}

}  // namespace

std::string PeFileVersion(const std::string& image)
{
    ImageReader read(image);
    if (read.U16(0) != 0x5A4D)  // MZ
        return std::string();
    const std::uint64_t pe = read.U32(0x3C);
    if (read.U32(pe) != 0x4550)  // PE\0\0
        return std::string();
    const std::uint64_t coff = pe + 4;
    const unsigned sectionCount = read.U16(coff + 2);
    const std::uint64_t optional = coff + 20;
    const std::uint64_t sections = optional + read.U16(coff + 16);
    const std::uint32_t magic = read.U16(optional);
    const std::uint64_t directories = optional + (magic == 0x20B ? 112 : 96);
    const std::uint32_t directoryCount = read.U32(optional + (magic == 0x20B ? 108 : 92));
    if ((magic != 0x10B && magic != 0x20B) || directoryCount < 3 || !read.Good())
        return std::string();
    const std::uint32_t resourceRva = read.U32(directories + 16);  // the third entry
    const std::uint64_t root = OffsetOfRva(read, sections, sectionCount, resourceRva);
    if (resourceRva == 0 || root == 0)
        return std::string();
    // Type RT_VERSION (16), then its first name (a directory) and first language (the
    // data entry).
    std::uint64_t at = root;
    const std::uint32_t wanted[3] = {16, 0, 0};
    for (int level = 0; level < 3; ++level) {
        const std::uint32_t entry = ResourceEntry(read, at, wanted[level]);
        const bool directory = (entry & 0x80000000u) != 0;
        if (entry == 0 || directory != (level < 2))
            return std::string();
        at = root + (entry & 0x7FFFFFFFu);
    }
    // A data entry: the data's address and size.
    const std::uint64_t data = OffsetOfRva(read, sections, sectionCount, read.U32(at));
    // VS_VERSIONINFO: three WORDs, L"VS_VERSION_INFO" and its NUL, padding to 32 bits,
    // then VS_FIXEDFILEINFO, whose signature is 0xFEEF04BD.
    const std::uint64_t fixed = data + 40;
    const bool hasSignature = read.U32(fixed) == 0xFEEF04BDu;
    const std::uint32_t ms = read.U32(fixed + 8);
    const std::uint32_t ls = read.U32(fixed + 12);
    if (data == 0 || !hasSignature || !read.Good())
        return std::string();
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFFu) + "." +
           std::to_string(ls >> 16) + "." + std::to_string(ls & 0xFFFFu);
}
