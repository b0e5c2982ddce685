// What the file layers of both systems share, so that neither can word a failure or
// judge an input changed in a way of its own. Not for use outside files/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "files.h"

namespace torvanel {

// "Cannot open %s: %s", for an input; `why` in the system's own words.
[[noreturn]] void failOpen(const std::string& path, const std::string& why);
// "%s is not a regular file.", for an input that is a device, a pipe or a socket.
[[noreturn]] void failNotRegular(const std::string& path);
// "%s is too large to read into memory.", for an input.
[[noreturn]] void failTooLarge(const std::string& path);
// "Cannot read %s: %s", for an input that could not be mapped and failed a read.
[[noreturn]] void failRead(const std::string& path, const std::string& why);
// "Cannot write %s: %s", for the output.
[[noreturn]] void failWrite(const std::string& path, const std::string& why);
// "Cannot write %s: it is a folder.", for an output path that names one or became one.
[[noreturn]] void failFolder(const std::string& path);

// The bytes of an input that could not be mapped, read whole through `readSome`, which
// reads at most the count it is given into the place it is given and returns how many
// it read, 0 at the end of the file (a file that shrank since it was looked at ends
// early). Throws WadError "%s is too large to read into memory." when memory runs out,
// and whatever `readSome` throws.
Bytes readWhole(const std::string& path, size_t size, const std::function<size_t(uint8_t*, size_t)>& readSome);

// The checks that every output path passes before its system looks at links or
// devices: a name at all, and neither a folder nor a block device. Throws SaveError.
void checkOutputKind(const std::string& path, const FileInfo& info);

// For an output path that names nothing yet: the folder of its target must be there,
// and be a folder. Throws SaveError naming `path`.
void checkTargetFolder(const std::string& path, const FileInfo& folder);

} // namespace torvanel
