#include "modDestination.h"

bool SameFile(const torvanel::FileInfo& A, const std::string& B) {
    const torvanel::FileInfo b = torvanel::inspectFile(B);
    return A.kind != torvanel::FileKind::missing && b.kind != torvanel::FileKind::missing && A.identity == b.identity;
}

std::unique_ptr<torvanel::OutputFile> OpenDestination(const std::string& Dest) {
    // A WAD file is built with its header written last, so never into a pipe
    // or a device; one put in the destination's place since the input checks
    // (opening a pipe would wait for a reader) is refused here too.
    const torvanel::FileKind kind = torvanel::inspectFile(Dest).kind;
    if (kind != torvanel::FileKind::missing && kind != torvanel::FileKind::regular &&
        kind != torvanel::FileKind::folder)
        throw clsError(-1, "clsMergeRun.Start", Dest + " is not a regular file. Choose a destination WAD file.");
    try {
        return std::make_unique<torvanel::OutputFile>(Dest);
    } catch (const torvanel::SaveError& error) {
        throw clsError(-1, "clsMergeRun.Start", error.what());
    }
}

clsError AboutDestination(const clsError& Error, const std::string& Temporary, const std::string& Dest) {
    std::string description = Error.Description;
    for (std::size_t at = description.find(Temporary); at != std::string::npos;
         at = description.find(Temporary, at + Dest.size()))
        description.replace(at, Temporary.size(), Dest);
    return clsError(Error.Number, Error.Source, description);
}

void CommitDestination(torvanel::OutputFile& Output) {
    try {
        Output.commit();
    } catch (const torvanel::SaveError& error) {
        throw clsError(-1, "clsMergeRun.Start", error.what());
    }
}
