// modDestination: the destination file's side of the run, through the file
// layer the console merger uses too (files.h).
//
// The destination is written where its path leads: through a link, to the
// link's file (a dangling link's too), so the link stays a link. It is built
// in a new temporary file beside that file (OpenDestination; a name too long
// for a temporary beside it is shortened for the temporary only), which every
// way out of the program removes, and renamed over the file once written
// (CommitDestination); a replaced file keeps its permissions. Failures name
// Dest, the file the user asked for, never the hidden temporary
// (AboutDestination).
#pragma once

#include "clsError.h"

#include "files.h"

#include <memory>
#include <string>

// True when both name one existing file, whatever the spelling or link.
bool SameFile(const torvanel::FileInfo& A, const std::string& B);

// The way into the destination; a pipe or a device put in its place is refused.
std::unique_ptr<torvanel::OutputFile> OpenDestination(const std::string& Dest);
// An error of the file being built, told about the destination it becomes.
clsError AboutDestination(const clsError& Error, const std::string& Temporary, const std::string& Dest);
// Renames the finished temporary over the destination.
void CommitDestination(torvanel::OutputFile& Output);
