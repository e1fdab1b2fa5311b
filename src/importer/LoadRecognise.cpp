/*
 * Accepts a file when the host reports it exists and its first line, stripped of blanks at both
 * ends, parses whole as a 32-bit integer; " 120 " passes, an empty line does not.
 */
#include <cstdint>

#include "client/ClientApi.h"
#include "importer/InputFile.h"
#include "importer/IntSyntax.h"
#include "importer/Load.h"

namespace Load {

bool RecognisedPCBFile(const String255& FileName) {
    String255 name = FileName;
    if (!ClientApi::ClientFileExists(name.view())) return false;

    // The file is opened once and closed before the answer; an unreadable one reads as empty.
    String255 line;
    {
        TInputFile file;
        std::string path = name.str();
        file.Open(path.c_str());
        file.ReadString(line);
        file.Close();
    }

    std::string s = line.str();
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Control bytes count as blank too; the unsigned cast keeps bytes above 127 from comparing as
    // negative and being trimmed.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!s.empty() && blank(s.back())) s.pop_back();
    std::size_t first = 0;
    while (first < s.size() && blank(s[first])) ++first;

    std::int32_t value = 0;
    return ParseInteger(std::string_view(s).substr(first), value);
}

}  // namespace Load
