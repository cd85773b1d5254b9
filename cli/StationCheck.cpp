#include "StationCheck.h"

#include "SerialScript.h"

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
std::string PlainName(std::string name)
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
    std::vector<int> lineOf;    // per byte: its physical line, from 1
};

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
        std::string word = words[i];
        if (kept.empty())
            while (!word.empty() && word[0] == '@')
                word.erase(0, 1);
        if (!word.empty())
            kept.push_back(word);
    }
    return kept;
}

Scanned Scan(const std::string& script)
{
    Scanned s;
    const std::size_t size = script.size();
    s.literal.assign(size, false);
    s.quoted.assign(size, false);
    s.lineOf.assign(size, 1);
    std::vector<bool> blocks;  // open ( blocks: whether each is a for's or an if's
    bool inherited = false;    // the command after a ) goes on the block's for or if
    int line = 1;
    Command current{0, 0, 1, false, false, {}};
    std::string word;
    bool quoted = false;
    bool wordOpen = false;

    auto endWord = [&] {
        if (wordOpen)
            current.words.push_back(word);
        word.clear();
        wordOpen = false;
    };
    auto firstWords = [&] { return CommandWords(current.words); };
    // Whether the command has no word yet but redirections and @.
    auto atStart = [&] {
        std::vector<std::string> words = current.words;
        if (wordOpen)
            words.push_back(word);
        return CommandWords(words).empty();
    };
    auto isCondition = [&] {
        const std::vector<std::string> words = firstWords();
        return inherited || (!blocks.empty() && blocks.back()) ||
               (!words.empty() && IsConditionWord(words[0]));
    };
    auto endCommand = [&](std::size_t at) {
        endWord();
        current.end = at;
        current.condition = current.condition || isCondition();
        if (!current.words.empty())
            s.commands.push_back(current);
        current = Command{at + 1, at + 1, line, false, false, {}};
        inherited = false;
    };

    for (std::size_t i = 0; i < size; ++i) {
        const char c = script[i];
        s.lineOf[i] = line;
        s.quoted[i] = quoted;
        if (c == '\n') {
            // A line end closes quotes and the command (a ^ before it was taken below).
            quoted = false;
            endCommand(i);
            ++line;
            current.line = line;
            continue;
        }
        if (c == '\r')
            continue;
        if (current.comment) {
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            word += c;
            wordOpen = true;
            continue;
        }
        if (quoted) {
            s.literal[i] = true;
            word += c;
            wordOpen = true;
            continue;
        }
        if (c == '^' && i + 1 < size) {
            // The next character as it is; before a line end, the line goes on.
            std::size_t next = i + 1;
            if (script[next] == '\r' && next + 1 < size && script[next + 1] == '\n')
                ++next;
            if (script[next] == '\n') {
                for (std::size_t k = i; k <= next; ++k)
                    s.lineOf[k] = line;
                ++line;
                i = next;
                continue;
            }
            s.literal[next] = true;
            s.lineOf[next] = line;
            word += script[next];
            wordOpen = true;
            i = next;
            continue;
        }
        if (c == ' ' || c == '\t') {
            endWord();
            continue;
        }
        if (c == ':' && atStart() && i + 1 < size && script[i + 1] == ':') {
            current.comment = true;
            word = "::";
            wordOpen = true;
            continue;
        }
        if (c == '&' || c == '|') {
            // What follows on the line belongs to the same for or if.
            const bool condition = current.condition || isCondition();
            endCommand(i);
            inherited = condition;
            continue;
        }
        if (c == '(' && (atStart() || isCondition())) {
            const bool condition = isCondition();
            endCommand(i);
            blocks.push_back(condition);
            continue;
        }
        if (c == ')' && !blocks.empty()) {
            endCommand(i);
            inherited = blocks.back();
            blocks.pop_back();
            continue;
        }
        word += c;
        wordOpen = true;
        if (!current.comment) {
            std::vector<std::string> words = current.words;
            words.push_back(word);
            const std::vector<std::string> kept = CommandWords(words);
            // "rem" is the command once the word after it starts.
            if (kept.size() == 1 && SameName(kept[0], "rem") && i + 1 < size &&
                (script[i + 1] == ' ' || script[i + 1] == '\t' || script[i + 1] == '\r' ||
                 script[i + 1] == '\n'))
                current.comment = true;
        }
    }
    endCommand(size);
    return s;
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
    for (std::size_t at = script.find(kSerialMarker); at != std::string::npos;
         at = script.find(kSerialMarker, at + markerLength)) {
        found.push_back(at);
        verdict.lines.push_back(s.lineOf[at]);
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

InfoWritingVerdict CheckInfoWriting(const std::string& script)
{
    const Scanned s = Scan(script);
    int renamedOn = 0;
    for (const Command& command : s.commands) {
        if (command.comment)
            continue;
        // A redirection's target: the word after an unquoted > (and a second >).
        for (std::size_t i = command.begin; i < command.end && i < script.size(); ++i) {
            if (script[i] != '>' || s.literal[i] || s.quoted[i])
                continue;
            std::size_t j = i + 1;
            if (j < command.end && script[j] == '>')
                ++j;
            if (j < command.end && script[j] == '&')
                continue;  // 2>&1: a handle, not a file
            while (j < command.end && (script[j] == ' ' || script[j] == '\t'))
                ++j;
            std::string target;
            bool inQuotes = false;
            for (; j < command.end; ++j) {
                const char c = script[j];
                if (c == '"') {
                    inQuotes = !inQuotes;
                    continue;
                }
                if (!inQuotes && (c == ' ' || c == '\t' || c == '\r' || c == '<' || c == '>' ||
                                  c == '&' || c == '|' || c == '(' || c == ')'))
                    break;
                target += c;
            }
            if (IsInfoTxt(target))
                return InfoWritingVerdict{InfoWriting::redirected, s.lineOf[i]};
            i = j > i ? j - 1 : i;
        }
        // move, ren or rename, also after an if's condition, with Info.txt last.
        const std::vector<std::string> words = CommandWords(command.words);
        for (std::size_t k = 0; renamedOn == 0 && k + 2 < words.size(); ++k)
            if ((SameName(words[k], "move") || SameName(words[k], "ren") ||
                 SameName(words[k], "rename")) &&
                IsInfoTxt(words.back()) && !IsInfoTxt(words[words.size() - 2]))
                renamedOn = command.line;
    }
    if (renamedOn != 0)
        return InfoWritingVerdict{InfoWriting::renamed, renamedOn};
    return InfoWritingVerdict{InfoWriting::unseen, 0};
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

JournalCycle LastJournalCycle(const std::string& tail)
{
    JournalCycle cycle;
    std::size_t end = tail.size();
    // A last line without its LF may be cut short by a power cut: it is tried too, and
    // passed over when it does not hold its fields.
    while (end > 0) {
        const std::size_t start =
            tail.rfind('\n', end - 1) == std::string::npos ? 0 : tail.rfind('\n', end - 1) + 1;
        std::string line = tail.substr(start, end - start);
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string time;
        std::string event;
        const bool object = !line.empty() && line[0] == '{' && line.back() == '}';
        if (object && StringField(line, "time", time)) {
            StringField(line, "event", event);
            if (!cycle.any) {
                cycle.any = true;
                cycle.lastTime = time;
                cycle.lastEvent = event;
            }
            std::string lowered;
            for (char c : event)
                lowered += Lower(c);
            if (lowered.find("symbol") != std::string::npos) {
                cycle.shownTime = time;
                return cycle;
            }
        }
        end = start > 0 ? start - 1 : 0;
        if (start == 0)
            break;
    }
    return cycle;
}

bool LooksLikeUtf8PastAscii(const std::string& bytes)
{
    bool past = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        past = true;
        std::size_t more = 0;
        std::uint32_t point = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            point = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            point = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            point = b & 0x07u;
        } else {
            return false;
        }
        if (i + more >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0u) != 0x80u)
                return false;
            point = (point << 6) | (c & 0x3Fu);
        }
        const std::uint32_t least = more == 1 ? 0x80u : more == 2 ? 0x800u : 0x10000u;
        if (point < least || point > 0x10FFFFu || (point >= 0xD800u && point <= 0xDFFFu))
            return false;
        i += more + 1;
    }
    return past;
}

std::string JsonEscaped(const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b == '\n') {
            out += "\\n";
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            // A whole UTF-8 character is kept; a byte that starts none is Latin-1.
            std::size_t length = 0;
            for (std::size_t n = 2; n <= 4 && length == 0; ++n)
                if (i + n <= text.size() && LooksLikeUtf8PastAscii(text.substr(i, n)))
                    length = n;
            if (length) {
                out += text.substr(i, length);
                i += length - 1;
            } else {
                out += "\\u00";
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            }
        }
    }
    return out;
}
