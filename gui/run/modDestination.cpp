#include "modDestination.h"

#include "modTemporary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

std::string DestinationTarget(const std::string& Dest) {
    std::error_code ec;
    if (std::filesystem::is_symlink(Dest, ec)) {
        std::filesystem::path target = std::filesystem::canonical(Dest, ec);
        if (!ec) return target.string();
    }
    return Dest;
}

bool SameFile(const std::string& A, const std::string& B) {
    struct stat a {}, b {};
    return ::stat(A.c_str(), &a) == 0 && ::stat(B.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string NewTemporaryFile(const std::string& Target, const std::string& Dest) {
    std::filesystem::path target(Target);
    std::filesystem::path folder = target.parent_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "." + target.filename().string() + "." + std::to_string(random() % 1000000) + ".tmp";
        std::string path = (folder / name).string();
        if (CreateTemporary(path)) return path;
        if (errno != EEXIST) throw clsError(errno, "clsMergeRun.Start", "Cannot create " + Dest + ": " + std::strerror(errno));
    }
    throw clsError(-1, "clsMergeRun.Start", "Cannot create " + Dest + ": no free name for a temporary file beside it.");
}

clsError AboutDestination(const clsError& Error, const std::string& Temporary, const std::string& Dest) {
    std::string description = Error.Description;
    for (std::size_t at = description.find(Temporary); at != std::string::npos;
         at = description.find(Temporary, at + Dest.size()))
        description.replace(at, Temporary.size(), Dest);
    return clsError(Error.Number, Error.Source, description);
}

void ReplaceDestination(const std::string& Temporary, const std::string& Target, bool TargetExisted,
                        const std::string& Dest) {
    struct stat old {};
    if (TargetExisted && ::stat(Target.c_str(), &old) == 0) {
        // The new file takes the old one's permissions, and its owner where the
        // system lets us (root replacing a user's file); a new name gets the
        // usual ones from the umask.
        if (::chmod(Temporary.c_str(), old.st_mode & 07777) != 0)
            throw clsError(errno, "clsMergeRun.Start", "Cannot keep the permissions of " + Dest + ": " + std::strerror(errno));
        [[maybe_unused]] const int given = ::chown(Temporary.c_str(), old.st_uid, old.st_gid);
    }
    if (::rename(Temporary.c_str(), Target.c_str()) != 0)
        throw clsError(errno, "clsMergeRun.Start", "Cannot replace " + Dest + ": " + std::strerror(errno));
    ForgetTemporary();
}
