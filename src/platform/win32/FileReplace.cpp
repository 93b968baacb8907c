/*
 * Replaces a file's contents by writing a temporary file in the same folder and moving it over the
 * old one, so on that way the old contents stay until the new ones are written and flushed. Both
 * this way and the direct one send their bytes through the same loop and report failure as false.
 */
#include "platform/FileReplace.h"

#include <windows.h>

#include <algorithm>

namespace platform {

namespace {

bool WriteAll(HANDLE file, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count, so the bytes go in pieces of at most 1 GiB: 2.5 GiB
        // needs at least three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        // A call that succeeds but writes nothing would repeat forever, so it counts as a failure.
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

bool WriteInPlace(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool ok = WriteAll(file, bytes);
    // CloseHandle stands first so that the handle is closed even when the write failed.
    return CloseHandle(file) && ok;
}

}  // namespace

bool IsReadOnlyFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// A new file beside the old one, moved over it; with no old file there is nothing to lose and the
// file is written where it goes, and so it is when the folder takes no new file.
bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return WriteInPlace(path, bytes);
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string temp;
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        // Process 1234 replacing a.ini tries a.ini.1234-0.tmp first, then a.ini.1234-1.tmp.
        temp = path + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
        file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name already taken is worth another number.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return WriteInPlace(path, bytes);
    const bool written = WriteAll(file, bytes) && FlushFileBuffers(file);
    // The file was opened without sharing, so it must be closed before it can be moved.
    const bool ok = CloseHandle(file) && written &&
                    MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileA(temp.c_str());
    return ok;
}

}  // namespace platform
