// Files for tests: a folder of a test's own, and whole files read back. Nothing here needs
// GoogleTest, so the fuzzers use it too; a failure to make the folder is thrown, with why.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace support {

// A new folder under $TMPDIR (/tmp when that is unset), made by mkdtemp and checked to be the one
// it made: a folder, not a link, this user's, open to no one else. It goes, with everything in it,
// at the end of the scope.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view name = "plomek");
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

    // Left behind for whoever comes after (a child process that removes it itself).
    void Keep() { keep_ = true; }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

// Removes `folder` and everything in it, read-only folders inside included; false if some remains.
bool RemoveAll(const std::filesystem::path& folder);

// The whole file as it is on disk; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

}  // namespace support
