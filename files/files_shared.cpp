// The parts of the file layer that are the same on every system.
#include "files_shared.h"

#include <new>

#include "format.h"

namespace torvanel {

namespace {

// The texts the program's own checks give, worded as the system's own on Linux.
constexpr const char* kNoSuchFile = "No such file or directory";
constexpr const char* kNotAFolder = "Not a directory";

} // namespace

void failOpen(const std::string& path, const std::string& why) {
    throw WadError(format("Cannot open %s: %s", {path, why}));
}

void failNotRegular(const std::string& path) { throw WadError(format("%s is not a regular file.", {path})); }

void failTooLarge(const std::string& path) {
    throw WadError(format("%s is too large to read into memory.", {path}));
}

void failRead(const std::string& path, const std::string& why) {
    throw WadError(format("Cannot read %s: %s", {path, why}));
}

void failWrite(const std::string& path, const std::string& why) {
    throw SaveError(format("Cannot write %s: %s", {path, why}));
}

void failFolder(const std::string& path) { throw SaveError(format("Cannot write %s: it is a folder.", {path})); }

Bytes readWhole(const std::string& path, size_t size, const std::function<size_t(uint8_t*, size_t)>& readSome) {
    try {
        Bytes bytes(size);
        size_t done = 0;
        while (done < size) {
            const size_t n = readSome(bytes.data() + done, size - done);
            if (n == 0)
                break;
            done += n;
        }
        bytes.resize(done);
        return bytes;
    } catch (const std::bad_alloc&) {
        failTooLarge(path);
    }
}

void checkOutputKind(const std::string& path, const FileInfo& info) {
    if (path.empty())
        throw SaveError("Cannot write the output: its file name is empty.");
    if (info.kind == FileKind::folder)
        failFolder(path);
    if (info.kind == FileKind::blockDevice)
        throw SaveError(format("Cannot write %s: it is a block device, not a file.", {path}));
}

void checkTargetFolder(const std::string& path, const FileInfo& folder) {
    if (folder.kind == FileKind::missing)
        failWrite(path, kNoSuchFile);
    if (folder.kind != FileKind::folder)
        failWrite(path, kNotAFolder);
}

bool InputFile::changed() const {
    if (!mapped_)
        return false; // a copy in memory cannot change
    if (cutShort())
        return true;
    // Only the file that was mapped matters: a path that names another file now (the
    // old one renamed away or replaced) leaves the mapped bytes as they were.
    const FileInfo now = inspectFile(path_);
    return now.identity == info_.identity &&
           (now.size != info_.size || now.modified != info_.modified || now.statusChanged != info_.statusChanged);
}

} // namespace torvanel
