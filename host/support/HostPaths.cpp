/*
 * Turns Win32 path queries into a folder string or a length-prefixed byte vector; the two
 * functions share no state.
 */
#include "HostPaths.h"

#include <windows.h>

#include <cstring>

namespace hostsupport {

std::string ExeFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut off, so it counts as unknown.
    if (n == 0 || n >= MAX_PATH) return std::string();
    std::string s(path, n);
    std::size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

std::vector<std::uint8_t> CountedFullPath(const std::string& file, std::string* fullOut) {
    char buf[1024];
    DWORD n = GetFullPathNameA(file.c_str(), sizeof buf, buf, nullptr);
    // When buf is too small the call returns the needed size, so buf is not read then.
    if (n == 0 || n >= sizeof buf) throw std::runtime_error("cannot make a full path of " + file);
    if (n > 255) throw std::runtime_error("file name longer than 255 characters: " + std::string(buf, n));
    std::vector<std::uint8_t> counted(1 + n);
    counted[0] = static_cast<std::uint8_t>(n);
    std::memcpy(counted.data() + 1, buf, n);
    if (fullOut) fullOut->assign(buf, n);
    return counted;
}

}  // namespace hostsupport
