#include "JournalSources.h"

#include "Journal.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

std::string PathText(const fs::path& path)
{
#ifdef _WIN32
    return path.u8string();  // the wide name, as UTF-8
#else
    return path.string();  // the bytes as named
#endif
}

namespace {

// The journals of the station folder folder, oldest first; none when it holds neither.
std::vector<fs::path> StationFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const char* name : {kJournalKeptFileName, kJournalFileName}) {
        std::error_code failure;
        if (fs::is_regular_file(folder / name, failure))
            files.push_back(folder / name);
    }
    return files;
}

// The folder's name for a station: its last part, also when path ends with a separator
// or is "." or "..".
std::string FolderName(const fs::path& folder)
{
    std::error_code failure;
    const fs::path whole = fs::absolute(folder, failure).lexically_normal();
    const fs::path name = (whole.has_filename() ? whole : whole.parent_path()).filename();
    return PathText(name.empty() ? folder : name);
}

}  // namespace

bool FindJournalSources(const fs::path& path, std::vector<JournalSource>& sources,
                        std::string& error)
{
    std::error_code failure;
    const fs::file_status status = fs::status(path, failure);
    if (failure) {
        error = failure.message();
        return false;
    }
    if (!fs::is_directory(status)) {
        // A file: a journal named by itself, in the folder it lies in.
        const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
        sources.push_back(JournalSource{FolderName(folder), {path}});
        return true;
    }
    std::vector<fs::path> files = StationFiles(path);
    if (!files.empty()) {
        sources.push_back(JournalSource{FolderName(path), std::move(files)});
        return true;
    }
    std::vector<fs::path> folders;
    fs::recursive_directory_iterator walk(path, fs::directory_options::skip_permission_denied,
                                          failure);
    for (; !failure && walk != fs::recursive_directory_iterator(); walk.increment(failure)) {
        std::error_code ignored;  // a file that vanished meanwhile is no folder
        if (!walk->is_directory(ignored) || walk->is_symlink(ignored))
            continue;
        if (!StationFiles(walk->path()).empty()) {
            folders.push_back(walk->path());
            walk.disable_recursion_pending();  // a station folder holds no other station
        }
    }
    if (failure) {
        error = failure.message();
        return false;
    }
    if (folders.empty()) {
        error = std::string("no ") + kJournalFileName + " in it or in any folder below it";
        return false;
    }
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders)
        sources.push_back(JournalSource{FolderName(folder), StationFiles(folder)});
    return true;
}
