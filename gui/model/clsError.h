// clsError: the one error type of the WAD model.
//
// Every failure the model reports carries a number, a source naming the class
// and member that raised it ("clsWAD.WadOpen") and a description meant for the
// user. The model's own errors carry the number -1; failures of the file system
// carry the system's error number (errno) and a description naming the file.
// what() returns the description, so a plain std::exception handler can show it.
#pragma once

#include <stdexcept>
#include <string>

class clsError : public std::runtime_error {
public:
    clsError(int Number, std::string Source, std::string Description);

    // Builds the error for a failed file operation from the current errno.
    static clsError FromErrno(std::string Source, const std::string& FileName);

    int Number;
    std::string Source;
    std::string Description;
};
