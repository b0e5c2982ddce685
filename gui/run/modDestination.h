// modDestination: the destination file's side of the run.
//
// The destination is written where its path leads: through a link, to the
// link's file, so the link stays a link (DestinationTarget). It is built in
// a new temporary file beside that file (NewTemporaryFile, registered with
// modTemporary so a signal that ends the program removes it too) and renamed
// over it once written (ReplaceDestination); a replaced file keeps its
// permissions and, where the system lets us, its owner. Failures name Dest,
// the file the user asked for, never the hidden temporary (AboutDestination).
#pragma once

#include "clsError.h"

#include <string>

// The file Dest's path names: a link's file, else Dest itself.
std::string DestinationTarget(const std::string& Dest);
// True when both paths name one existing file, whatever the spelling or link.
bool SameFile(const std::string& A, const std::string& B);

std::string NewTemporaryFile(const std::string& Target, const std::string& Dest);
// An error of the file being built, told about the destination it becomes.
clsError AboutDestination(const clsError& Error, const std::string& Temporary, const std::string& Dest);
// Renames Temporary over Target; TargetExisted: Target was there when the run began.
void ReplaceDestination(const std::string& Temporary, const std::string& Target, bool TargetExisted,
                        const std::string& Dest);
