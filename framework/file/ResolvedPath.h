#pragma once
// POSIX: a station file's name resolved once, to the folder that holds the file (an open
// descriptor) and the file's own name in that folder. Every later step (opening the
// file, making the temporary file beside it, renaming it into place) goes through that
// folder descriptor and never through the name again, so that a name flipped by someone
// else meanwhile can never send a read or a write somewhere else.
//
// A symbolic link is followed only when it belongs to the user the process runs as (its
// effective user id): a link that anybody else owns is a file error (accessDenied, no
// system error) naming the file, whatever it names, for reading and writing alike. This
// is the rule fs.protected_symlinks applies in sticky world-writable folders, here in
// every folder and without its exception for links of the folder's owner: a station
// folder is written by operators, and a root run must not read or replace a file that
// one of them points it at. The rule covers the file's name and every link it leads
// through; the folders of the name as the caller gave it (the station's own folder) are
// the installation's, resolved by the system as they are.
//
// A link that leads nowhere, or round in a loop (more than 40 links, as the kernel
// counts), is a file error; a name that does not exist and is no link is a new file in
// the folder (Exists false).

#include "text/CString.h"

#include <utility>

class CResolvedPath {
public:
    explicit CResolvedPath(const CString& name);  // raises CFileException naming name
    ~CResolvedPath();
    CResolvedPath(CResolvedPath&& other) noexcept;
    CResolvedPath& operator=(CResolvedPath&&) = delete;
    CResolvedPath(const CResolvedPath&) = delete;
    CResolvedPath& operator=(const CResolvedPath&) = delete;

    // An O_PATH descriptor of the folder that holds the file; -1 only once moved from.
    int Folder() const { return m_folder; }
    // The file's name in Folder(): one name, no '/'.
    const CString& Leaf() const { return m_leaf; }
    // A second descriptor of the same folder, for an owner that outlives this one.
    CResolvedPath Duplicate(const CString& name) const;

private:
    CResolvedPath(int folder, CString leaf) : m_folder(folder), m_leaf(std::move(leaf)) {}

    int m_folder;
    CString m_leaf;
};
