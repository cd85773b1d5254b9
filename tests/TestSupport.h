#pragma once
// Helpers shared by the tests: a fresh folder to work in, and whole-file reads and writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Each test runs in a new, empty folder of its own, which is the current folder for
// the test's length (the label code names its files relative to it) and is removed
// afterwards.
class InTempFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::string m_previous;
};

void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);  // "" and a test failure if unreadable
bool FileExists(const std::string& path);
// Names in the folder, sorted, "." and ".." left out.
std::vector<std::string> ListFolder(const std::string& folder);
