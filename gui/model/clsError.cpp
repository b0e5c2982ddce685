#include "clsError.h"

#include <cerrno>
#include <cstring>
#include <utility>

clsError::clsError(int NumberIn, std::string SourceIn, std::string DescriptionIn)
    : std::runtime_error(DescriptionIn),
      Number(NumberIn),
      Source(std::move(SourceIn)),
      Description(std::move(DescriptionIn)) {}

clsError clsError::FromErrno(std::string SourceIn, const std::string& FileName) {
    int code = errno;
    // A short write or read without errno still has to say something useful.
    std::string reason = code != 0 ? std::strerror(code) : "input/output error";
    return clsError(code != 0 ? code : EIO, std::move(SourceIn), FileName + ": " + reason);
}
