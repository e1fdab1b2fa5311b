// Paths as a host hands them to the plug-in.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace hostsupport {

// Folder of the running executable, with its trailing separator; empty when unknown.
std::string ExeFolder();

// The full Windows path of a file as a counted string (length byte, then the
// characters), as the host passes file names. Throws std::runtime_error when no full
// path can be made or it is longer than 255 characters.
std::vector<std::uint8_t> CountedFullPath(const std::string& file, std::string* fullOut = nullptr);

}  // namespace hostsupport
