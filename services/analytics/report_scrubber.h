#pragma once
// Crash reports leave the device, so their text is cleaned of what names the player or the machine
// before it is sent. Internal to the analytics module.
//
// In every absolute path (one starting with '/' or a drive letter such as "C:\", at the start of the
// text or after a space, quote, bracket, '=' or ':'):
//  - everything before the first folder named like one of the project's top-level folders is dropped
//    ("/home/ann/src/orra/platform/render/texture.cpp" reads "platform/render/texture.cpp");
//  - otherwise a path inside one of `folders` (the executable's folder) is made relative to it;
//  - otherwise the home folder, or any "/home/<name>", "/Users/<name>" or "<drive>:\Users\<name>",
//    reads "~".
// Hexadecimal numbers of five digits or more ("0x7ffd5c1e2a40") read "<address>", except offsets
// written after '+' ("main+0x1a"), which do not change from one run to the next. The user name, when
// it has three letters or more and is not "root" (which names no person), reads "<user>" wherever it
// stands as a word of its own.

#include <string>
#include <string_view>
#include <vector>

namespace Infrastructure {

struct ReportScrubber {
    std::string home;                 // the home folder, without a trailing separator; empty: unknown
    std::string user;                 // the account name; empty: unknown
    std::vector<std::string> folders; // absolute folders reported relative to themselves

    // HOME, USER (or LOGNAME) and the folder of the running executable, read once.
    static const ReportScrubber& ForThisProcess();

    std::string Scrub(std::string_view text) const;
};

} // namespace Infrastructure
