// Files and folders as the game needs them: whole-file reads with a size cap,
// atomic replacement of files, and folder operations. Every operation that
// changes the disk goes through a counter, so tests can make the n-th one
// fail (a full disk) or end the process there (a crash).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::fileio {

enum class ReadStatus { Ok, Missing, TooLarge, Error };

// Reads the whole file into `out`; files above maxBytes are not read.
ReadStatus ReadFile(const std::string& path, std::string& out, std::size_t maxBytes);
bool CanOpenForReading(const std::string& path);
bool IsDirectory(const std::string& path);
bool Exists(const std::string& path);

// Names of the sub-folders of `path` (not "." or ".."), in the order the
// system lists them. False when the folder cannot be listed.
bool ListSubfolders(const std::string& path, std::vector<std::string>& names);

// Names of every entry of `path` (files and folders, not "." or ".."), and
// for each whether it is a folder (when `isFolder` is given).
bool ListEntries(const std::string& path, std::vector<std::string>& names, std::vector<bool>* isFolder = nullptr);

// Creates a folder; an existing folder counts as success.
bool MakeDir(const std::string& path);
// Writes `data` to "<path>.tmp", flushes it to the disk and renames it over
// `path`: a crash leaves the old file or the new one, never a mix.
bool WriteFileAtomic(const std::string& path, std::string_view data);
bool Rename(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// Removes an empty folder.
bool RemoveDir(const std::string& path);
// Removes a folder with everything in it (only for the game's own staging folders).
bool RemoveTree(const std::string& path);
// Flushes a folder's entries (renames, new files) to the disk.
void SyncDir(const std::string& path);

// Whether writes are flushed to the disk (fsync). On by default.
void SetDurable(bool durable);

// Fault injection for tests. Operations that change the disk are numbered
// from 0 on; at operation `at`:
//  FailOnce  - that operation fails (a write leaves half its data behind);
//  FailFrom  - it and every later one fail (a full disk);
//  Crash     - the process ends at once with exit code 77, mid-write for a write.
enum class Fault { None, FailOnce, FailFrom, Crash };
void InjectFault(Fault fault, int at);
// Number of disk-changing operations since the last InjectFault.
int OperationCount();

}  // namespace tarnwick::fileio
