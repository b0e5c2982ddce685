// The one layer of both programs over the file system and the process's signals, so
// that their rules cannot drift apart. Everything that differs between systems lives
// behind this header (files_posix.cpp implements it for Linux and the other Unix
// systems, files_windows.cpp for Windows, where only the console program is built):
// what a path names, reading an input, writing the output, and what happens when a
// signal (on Windows, the console's Ctrl-C or close event) ends the program. Each
// system keeps the state it needs in a struct its own source defines; what is the same
// everywhere (the messages, whether an input changed) is in files_shared.cpp.
//
// Promises:
// - An input is mapped read-only, or read whole where it cannot be mapped, and no
//   descriptor stays open once it is: thousands of inputs merge under a small limit of
//   open files. An input that another program shrinks while it is mapped reads as
//   zeros from there on and reports itself changed; it never ends the process. A file
//   rewritten in place with its times put back is found by its change time, which no
//   program can set.
// - The output replaces a file only when complete: it is written into a new temporary
//   file beside its target and renamed over it. A symbolic link is followed and its
//   target replaced in the target's own folder, so the link stays a link. A character
//   device or a pipe is written into directly, as a shell's ">" would. A folder or a
//   block device is never written.
// - Every way out of the program, an ending signal or exit() included, removes the
//   temporary files it was writing (a few may be there at once: the output's and the
//   report's, the windowed merger's destination and settings file). A file size limit
//   makes writes fail ("File too large") instead of ending the process.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "byteview.h"

namespace torvanel {

// A failure to read an input WAD; the merge run reports it and skips the input.
struct WadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failure to write the output; it ends the merge run.
struct SaveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An input that changed while it was being read: nothing read from it can be trusted,
// so it ends the merge run instead of being skipped.
struct InputChangedError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Two paths name the same file exactly when their identities are equal, whatever their
// spelling: "./x", a hard link and a symbolic link to x are all x.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

enum class FileKind { missing, regular, folder, characterDevice, pipe, blockDevice };

struct FileInfo {
    FileKind kind = FileKind::missing; // pipe: a named pipe, an unnamed one or a socket
    FileIdentity identity;
    uint64_t size = 0;
    int64_t modified = 0; // nanoseconds
    // When the file itself last changed, in nanoseconds: any write, and any setting of
    // its modification time, moves it (the inode's change time; on Windows the file's
    // change time). A rewrite that puts the old modification time back still shows here.
    int64_t statusChanged = 0;
};

// What the path names, following symbolic links (a dangling link is missing).
FileInfo inspectFile(const std::string& path);

// Whether the path names anything at all, a dangling symbolic link included.
bool pathExists(const std::string& path);

// Whether writing to the two paths would reach one and the same file, whether or not it
// exists yet, by the rules of the system the program runs on: symbolic links followed
// (a dangling link leads to the file it would create), and on Windows names compared
// without regard to case and without the dots and spaces that end them.
bool namesSameFile(const std::string& a, const std::string& b);

// The file the program's standard output goes to, when it is one that has a name.
std::optional<FileIdentity> standardOutputIdentity();

// The bytes of one input file.
class InputFile {
public:
    // Throws WadError: "Cannot open %s: %s", "%s is not a regular file.", "%s is too
    // large to read into memory."; `path` as given.
    static std::shared_ptr<const InputFile> open(const std::string& path);

    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    ByteView bytes() const { return {data_, size_}; }
    const std::string& path() const { return path_; }
    const FileInfo& info() const { return info_; }
    // Position of a view of these bytes in the file.
    uint64_t offsetOf(ByteView view) const { return static_cast<uint64_t>(view.data() - data_); }

    // True when the file is no longer what was read: it shrank under the mapping, or
    // its size, modification time or change time moved since it was opened.
    bool changed() const;
    // True once a read of the mapping met a page that the file no longer holds (it
    // read as zeros). Cheap enough to ask after every read.
    bool cutShort() const;

private:
    InputFile() = default;

    std::string path_;
    FileInfo info_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
    size_t guard_ = 0; // its place among the guarded mappings, when mapped
    Bytes read_;       // the bytes, when the file could not be mapped
};

// Bytes of an input's mapping, and the whole of that mapping.
struct PageRange {
    ByteView bytes;
    ByteView within;
};

// Maps the pages of inputs' mappings ahead of the run's reads, on threads of its own (one
// for the ranges of each `add`, in their order): a read that meets a mapped page costs
// no fault. Each step maps a stretch from the first page not yet mapped on, never past
// the end of the mapping, so nearby ranges cost one step. Destroying it stops the
// threads between steps and waits for them, so every mapping must stay until then.
// Ranges added together that hold less than a megabyte are left to the reads, which cost
// less than a thread would; where the system cannot map pages ahead, or has no thread to
// spare, nothing is done and the reads map the pages as before.
class PagePrefetcher {
public:
    PagePrefetcher();
    PagePrefetcher(const PagePrefetcher&) = delete;
    PagePrefetcher& operator=(const PagePrefetcher&) = delete;
    ~PagePrefetcher();

    void add(std::vector<PageRange> ranges);
    // Waits until every range added so far is mapped.
    void finish();

    struct System; // each system's file defines it

private:
    std::unique_ptr<System> system_;
};

// Checks, before anything is read, that the path can take the output. Throws SaveError
// with a message that names the path as given.
void checkOutputPath(const std::string& path);

// The way into the output file. Until `commit`, nothing that the path named is changed;
// an OutputFile destroyed without `commit` removes its temporary file.
class OutputFile {
public:
    // Throws SaveError: "Cannot write %s: %s".
    explicit OutputFile(const std::string& path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // False when the bytes go straight into a device or a pipe.
    bool replacesFile() const { return !temporary_.empty(); }
    // The temporary file, for a writer that must also write at positions of its own (the
    // windowed merger's WAD file writes its header last); empty for a device or pipe.
    // Whatever it writes there is in the file that `commit` puts in place.
    const std::string& temporaryPath() const { return temporary_; }

    void write(ByteView bytes);
    // Writes bytes that stay where they are until `commit` (lumps the caller made and
    // keeps): they go out from where they are, with the pieces around them, copied
    // nowhere first.
    void writeKept(ByteView bytes);
    // Writes bytes of an input's mapping, which must stay mapped until `commit` (the
    // input outlives its lumps). Where the system has a gathering write they go out from
    // the mapping itself, with the pieces around them, in few large writes; elsewhere
    // through a large buffer.
    void copy(const InputFile& from, ByteView bytes);
    // Writes what is left and closes the file, so that every failure to write it has
    // been met; nothing is put in place yet. Once complete, only `commit` may follow.
    void complete();
    // Writes what is left, closes the file and puts it in place of the target.
    void commit();
    // The same, for a program that reads little of its inputs once the output is in
    // place. Where the system can, another thread drops the process's mappings of the
    // inputs' pages while the output is put in place (which waits for the system to free
    // the blocks of the file it replaces), so that the program's exit has none left to
    // undo. Every input stays whole and readable: a page read again is mapped again
    // from its file.
    void commitReleasingInputs();

private:
    // The open file and what waits to be written into it, as the system keeps them;
    // each system's source defines its own.
    struct System;

    std::string path_;      // as given, for messages
    std::string target_;    // the file the path leads to, links followed
    std::string temporary_; // empty when writing into a device or pipe
    bool complete_ = false;
    std::unique_ptr<System> system_;
};

// Installs the handlers that remove the output's temporary file when a signal ends the
// program, and turn the file size limit's signal into an ordinary write error. The
// ending signal is then raised again, so the program ends as that signal ends it. A
// signal that the program was started with ignored stays ignored. Only the first call
// installs anything.
void installSignalHandlers();

} // namespace torvanel
