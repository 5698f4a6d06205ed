// What the rest of the core asks of the file side (files.cpp, profile.cpp).
#pragma once

#include <string>

namespace plat {

void ResetFileState();  // every handle CreateFileA gave closed, no last error

// A new file beside `path`, named so that only this call can have made it, opened for writing, never
// through a link; its name in `name`. -1 (errno set) when none could be made.
int CreateTemporaryBeside(const std::string& path, std::string& name);

// A path as the game writes it, '\' or '/' between its parts, as this system names it.
std::string NativePath(const char* path);

// The folder SHGetFolderPathA gives for CSIDL_APPDATA ($XDG_CONFIG_HOME, else ~/.config) or
// CSIDL_LOCAL_APPDATA ($XDG_DATA_HOME, else ~/.local/share); empty when there is none.
std::string UserFolder(int csidl);

// `path` and the folders above it that are missing, made private (0700); true once it is a folder.
bool MakeFolders(const std::string& path);

// The value of `key` in `section` of the profile file `file`, read as GetPrivateProfileStringA
// reads it; false when the file, the section or the key is not there.
bool ReadProfileValue(const std::string& file, const char* section, const char* key, std::string& value);

}  // namespace plat
