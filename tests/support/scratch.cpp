#include "support/scratch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace support {
namespace {

fs::path TempRoot()
{
    const char* dir = std::getenv("TMPDIR");
    // Absolute, so that a test that changes its working directory still finds it.
    return dir && *dir ? fs::absolute(dir) : fs::path("/tmp");
}

[[noreturn]] void Refuse(const fs::path& path, const std::string& why)
{
    throw std::runtime_error("scratch folder " + path.string() + ": " + why);
}

}  // namespace

ScratchFolder::ScratchFolder(std::string_view name)
{
    std::string pattern = (TempRoot() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) Refuse(pattern, std::strerror(errno));
    path_ = pattern;
    // What mkdtemp said it made is what is there: no link put in its place, nobody else's.
    struct stat st{};
    if (::lstat(pattern.c_str(), &st) != 0) Refuse(path_, std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) Refuse(path_, "not a folder");
    if (st.st_uid != ::geteuid()) Refuse(path_, "owned by another user");
    if ((st.st_mode & 077) != 0) Refuse(path_, "open to others");
}

ScratchFolder::~ScratchFolder()
{
    if (!keep_) RemoveAll(path_);
}

bool RemoveAll(const fs::path& folder)
{
    std::error_code error;
    fs::remove_all(folder, error);
    if (!error) return true;
    // A folder a test made read-only keeps its contents: open each one up and try again.
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);
    error.clear();
    fs::remove_all(folder, error);
    return !error;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    const std::string bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

}  // namespace support
