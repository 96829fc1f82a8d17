/*
 * Does the journal's file work and the lookups through the wide-character Windows API, while
 * callers pass and receive UTF-8. Wide and Utf8 convert at that border, and LastError turns the
 * calling thread's last error code into text. A failed append returns false with a reason; a
 * failed lookup returns an empty string.
 */
#include "common/support/JournalFile.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring Wide(const std::string& utf8)
{
    // Length -1 means up to the NUL, which the returned count includes.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    // A failed conversion reports 0; one character is still reserved, so that dropping the
    // terminator below leaves an empty string.
    std::wstring wide(size_t(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], length);
    wide.resize(wide.size() - 1);
    return wide;
}

std::string Utf8(const wchar_t* wide)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size_t(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], length, nullptr, nullptr);
    text.resize(text.size() - 1);
    return text;
}

std::string LastError()
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence
    // the cast; LocalFree must release it. The pointer stays null when no message is found.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, GetLastError(), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = text ? Utf8(text) : "unknown error";
    LocalFree(text);
    // System messages usually end in a full stop and a line break, which would spoil a reason put
    // into a longer line.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

bool MakeFolderOf(const std::string& path, std::string& error)
{
    // Starts at 3 to skip the drive's root: "C:\a\b.log" creates just "C:\a". Both kinds of slash
    // separate folders.
    for (size_t slash = path.find_first_of("\\/", 3); slash != std::string::npos;
         slash = path.find_first_of("\\/", slash + 1)) {
        const std::string folder = path.substr(0, slash);
        // A folder that already exists is the normal case after the first run.
        if (!CreateDirectoryW(Wide(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            error = folder + ": " + LastError();
            return false;
        }
    }
    return true;
}

}  // namespace

bool bxAppendWholeLine(const std::string& path, const std::string& line, std::string& error)
{
    if (!MakeFolderOf(path, error))
        return false;
    // Sharing for reading and writing lets other processes have the file open at the same time.
    HANDLE file = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = LastError();
        return false;
    }
    OVERLAPPED whole{};
    bool ok = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
    if (ok) {
        DWORD written = 0;
        ok = WriteFile(file, line.data(), DWORD(line.size()), &written, nullptr) && written == line.size() &&
             FlushFileBuffers(file);
        // Read before the unlock and the close, which may replace the last error.
        if (!ok)
            error = LastError();
        UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    } else {
        error = LastError();
    }
    CloseHandle(file);
    return ok;
}

std::string bxStateFolder()
{
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    return local && local[0] ? Utf8(local) : std::string();
}

std::string bxHostName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Counts characters, not bytes, and includes the terminating NUL.
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(name, &size) ? Utf8(name) : "";
}

std::string bxUserName()
{
    wchar_t name[257] = {};
    DWORD size = 257;
    return GetUserNameW(name, &size) ? Utf8(name) : "";
}
