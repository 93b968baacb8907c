#include "platform/FileReplace.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/Win32Error.h"

namespace platform {

namespace {

using win32::LastWin32Error;
using win32::Win32Error;

Result<void> WriteAll(HANDLE file, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return LastWin32Error();
        if (written == 0) return Win32Error(ERROR_DISK_FULL);
        done += written;
    }
    return {};
}

// The first failure wins; the handle is closed on every path.
Result<void> WriteAndClose(HANDLE file, const std::string& bytes, bool flush) {
    Result<void> done = WriteAll(file, bytes);
    if (done && flush && !FlushFileBuffers(file)) done = LastWin32Error();
    if (!CloseHandle(file) && done) done = LastWin32Error();
    return done;
}

Result<void> WriteInPlace(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastWin32Error();
    return WriteAndClose(file, bytes, false);
}

}  // namespace

bool IsReadOnlyFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// A new file beside the old one, moved over it; with no old file there is nothing to lose and the
// file is written where it goes, and so it is when the folder takes no new file.
Result<void> ReplaceFileContents(const std::string& path, const std::string& bytes) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return WriteInPlace(path, bytes);
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string temp;
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = path + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
        file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (file == INVALID_HANDLE_VALUE) return WriteInPlace(path, bytes);
    Result<void> done = WriteAndClose(file, bytes, true);
    if (done && !MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        done = LastWin32Error();
    if (!done) DeleteFileA(temp.c_str());
    return done;
}

}  // namespace platform
