// The profile calls: settings kept as [section] and key=value lines, read afresh at each call and
// rewritten whole through a temporary file of this call's own, so that a crash never leaves half a
// file behind. A file that could not be read whole is never rewritten.
#include <windows.h>
#include <shlobj.h>

#include "core/backend.h"
#include "core/win32/files.h"
#include "core/testing/testing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
namespace {

// A settings file is a few lines; beyond this it is not ours, and only its start is looked at.
constexpr size_t kMaxProfileBytes = 64 * 1024;

struct Entry {
    std::string key;
    std::string value;
};
struct Section {
    std::string name;
    std::vector<Entry> entries;
};

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if ((x >= 'A' && x <= 'Z' ? x + 32 : x) != (y >= 'A' && y <= 'Z' ? y + 32 : y)) return false;
    }
    return true;
}

// What reading a settings file found. Only a file read whole, or none at all, may be rewritten:
// anything else would lose what could not be read.
// kReadOnly: read whole, but its owner may not write it (Windows' read-only attribute).
enum class Read { kWhole, kReadOnly, kMissing, kUnreadable, kTooLarge };

Read ReadWhole(const std::string& path, std::string& text)
{
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? Read::kMissing : Read::kUnreadable;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Read::kUnreadable;
    }
    // One byte more than is kept tells a file of just that size from a larger one.
    text.resize(kMaxProfileBytes + 1);
    size_t done = 0;
    Read result = st.st_mode & S_IWUSR ? Read::kWhole : Read::kReadOnly;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) result = Read::kUnreadable;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done > kMaxProfileBytes) {
        result = Read::kTooLarge;
        done = kMaxProfileBytes;
    }
    text.resize(done);
    return result;
}

std::optional<std::string> ReadWhole(const std::string& path)
{
    std::string text;
    const Read r = ReadWhole(path, text);
    if (r == Read::kMissing || r == Read::kUnreadable) return std::nullopt;
    return text;
}

// Lines before the first section, and lines that are neither a section nor key=value, are skipped,
// as Windows skips them; a NUL ends a line's text.
std::vector<Section> Parse(std::string_view text)
{
    std::vector<Section> sections;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        line = Trim(line.substr(0, line.find('\0')));
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            if (close == std::string_view::npos) continue;
            sections.push_back({std::string(Trim(line.substr(1, close - 1))), {}});
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || sections.empty()) continue;
        std::string_view value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        sections.back().entries.push_back({std::string(Trim(line.substr(0, eq))), std::string(value)});
    }
    return sections;
}

Section* FindSection(std::vector<Section>& sections, std::string_view name)
{
    for (auto& s : sections)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

// Copies a list of NUL-ended names and a final NUL; cut short, as Windows does, at size - 2.
DWORD CopyList(const std::vector<std::string>& names, LPSTR out, DWORD size)
{
    if (size == 0) return 0;
    if (size == 1) {
        out[0] = '\0';
        return 0;
    }
    DWORD at = 0;
    for (const auto& n : names) {
        for (char c : n) {
            if (at + 2 >= size) break;
            out[at++] = c;
        }
        if (at + 2 >= size) {
            out[at] = '\0';
            out[at + 1] = '\0';
            return size - 2;
        }
        out[at++] = '\0';
    }
    out[at] = '\0';
    return at;
}

DWORD CopyValue(std::string_view value, LPSTR out, DWORD size)
{
    if (size == 0) return 0;
    const DWORD n = static_cast<DWORD>(std::min<size_t>(value.size(), size - 1));
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return n;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& l : lines) all += l + '\n';
    return all;
}

// The file's own lines stay as they are, comments and all; only the one entry changes. A section
// header is a line that starts with '[', as Parse reads it.
std::string Edit(std::string_view text, std::string_view section, const char* key, const char* value)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    auto header = [](std::string_view line) -> std::optional<std::string_view> {
        line = Trim(line.substr(0, line.find('\0')));
        const size_t close = line.find(']');
        if (line.empty() || line[0] != '[' || close == std::string_view::npos) return std::nullopt;
        return Trim(line.substr(1, close - 1));
    };
    auto keyOf = [](std::string_view line) -> std::string_view {
        line = Trim(line.substr(0, line.find('\0')));
        const size_t eq = line.find('=');
        return line.empty() || line[0] == ';' || eq == std::string_view::npos ? std::string_view{}
                                                                              : Trim(line.substr(0, eq));
    };
    size_t begin = lines.size(), end = lines.size();  // the section's lines, header included
    for (size_t i = 0; i < lines.size() && begin == lines.size(); ++i) {
        const auto h = header(lines[i]);
        if (h && SameName(*h, section)) begin = i;
    }
    for (size_t i = begin + 1; begin < lines.size() && i < lines.size(); ++i)
        if (header(lines[i])) {
            end = i;
            break;
        }
    std::vector<std::string> out(lines.begin(), lines.end());
    const std::string entry = key && value ? std::string(Trim(key)) + '=' + value : std::string{};
    if (begin == lines.size()) {
        if (!key || !value) return Join(out);
        if (!out.empty() && !Trim(out.back()).empty()) out.emplace_back();
        out.push_back('[' + std::string(section) + ']');
        out.push_back(entry);
    } else if (!key) {
        out.erase(out.begin() + static_cast<ptrdiff_t>(begin), out.begin() + static_cast<ptrdiff_t>(end));
    } else {
        size_t at = end;
        for (size_t i = begin + 1; i < end; ++i)
            if (SameName(keyOf(lines[i]), Trim(key))) {
                at = i;
                break;
            }
        if (at < end) {
            if (value) out[at] = entry;
            else out.erase(out.begin() + static_cast<ptrdiff_t>(at));
        } else if (value) {
            // After the section's last entry, before the blank lines that part it from the next.
            size_t last = end;
            while (last > begin + 1 && Trim(lines[last - 1]).empty()) --last;
            out.insert(out.begin() + static_cast<ptrdiff_t>(last), entry);
        }
    }
    return Join(out);
}

bool WriteAtomically(const std::string& path, const std::string& text)
{
    std::string temporary;
    const int fd = CreateTemporaryBeside(path, temporary);
    if (fd < 0) return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    backend::FilesChanged();
    return true;
}

bool ValidName(std::string_view name)
{
    return !name.empty() && name.find_first_of("\r\n[]=") == std::string_view::npos;
}

}  // namespace

bool ReadProfileValue(const std::string& file, const char* section, const char* key, std::string& value)
{
    if (file.empty()) return false;
    const auto text = ReadWhole(file);
    if (!text) return false;
    auto sections = Parse(*text);
    const Section* s = FindSection(sections, section);
    if (!s) return false;
    for (const auto& e : s->entries)
        if (SameName(e.key, key)) {
            value = e.value;
            return true;
        }
    return false;
}

}  // namespace plat

using namespace plat;

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName)
{
    if (auto f = InjectedFault("GetPrivateProfileStringA", lpKeyName ? lpKeyName : "")) {
        if (lpReturnedString && nSize > 0) lpReturnedString[0] = '\0';
        return static_cast<DWORD>(*f);
    }
    if (!lpReturnedString || nSize == 0) return 0;
    const std::string_view fallback = Trim(lpDefault ? lpDefault : "");
    const auto text = lpFileName ? ReadWhole(NativePath(lpFileName)) : std::nullopt;
    auto sections = Parse(text ? *text : std::string{});
    if (!lpAppName) {
        std::vector<std::string> names;
        for (const auto& s : sections) names.push_back(s.name);
        return CopyList(names, lpReturnedString, nSize);
    }
    const Section* s = FindSection(sections, lpAppName);
    if (!lpKeyName) {
        std::vector<std::string> names;
        if (s)
            for (const auto& e : s->entries) names.push_back(e.key);
        return CopyList(names, lpReturnedString, nSize);
    }
    if (s)
        for (const auto& e : s->entries)
            if (SameName(e.key, lpKeyName)) return CopyValue(e.value, lpReturnedString, nSize);
    return CopyValue(fallback, lpReturnedString, nSize);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName)
{
    if (auto f = InjectedFault("GetPrivateProfileIntA", lpKeyName ? lpKeyName : "")) return static_cast<UINT>(*f);
    char text[64];
    constexpr char kMissing[] = "\x01";  // no value a file can hold
    GetPrivateProfileStringA(lpAppName, lpKeyName, kMissing, text, sizeof(text), lpFileName);
    if (std::strcmp(text, kMissing) == 0) return static_cast<UINT>(nDefault);
    // The leading digits count, as Windows reads them; no digits is 0.
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    uint64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(*p - '0'), 0xFFFFFFFFu);
    const auto u = static_cast<UINT>(v);
    return negative ? 0u - u : u;
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName)
{
    if (auto f = InjectedFault("WritePrivateProfileStringA", lpKeyName ? lpKeyName : "")) {
        return static_cast<BOOL>(*f);
    }
    if (!lpAppName || !lpFileName || !ValidName(Trim(lpAppName)) || (lpKeyName && !ValidName(Trim(lpKeyName)))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string value = lpString ? std::string(lpString) : std::string{};
    if (value.find_first_of("\r\n") != std::string::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string path = NativePath(lpFileName);
    std::string text;
    switch (ReadWhole(path, text)) {
    case Read::kWhole:
    case Read::kMissing: break;
    case Read::kReadOnly:
    case Read::kUnreadable: SetLastError(ERROR_ACCESS_DENIED); return FALSE;
    case Read::kTooLarge: SetLastError(ERROR_FILE_TOO_LARGE); return FALSE;
    }
    const std::string edited = Edit(text, Trim(lpAppName), lpKeyName, lpString);
    if (!WriteAtomically(path, edited)) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}
