#pragma once
// What a PATH of report and trace names: a journal file; a station folder (its
// Tarvik.journal.1, then its Tarvik.journal: the order they were written in); or a
// folder of collected station folders, every folder below it that holds a journal
// being one station, in the order of their names. Links to folders are not followed.

#include <filesystem>
#include <string>
#include <vector>

struct JournalSource {
    std::string folderName;                    // UTF-8: the station's name when its lines give none
    std::vector<std::filesystem::path> files;  // read in this order
};

// The stations under path, appended to sources. False, with the cause in error (the
// system's text, or that no journal is there), when path cannot be read or holds no
// journal.
bool FindJournalSources(const std::filesystem::path& path, std::vector<JournalSource>& sources,
                        std::string& error);

// path as UTF-8, for messages and names.
std::string PathText(const std::filesystem::path& path);
