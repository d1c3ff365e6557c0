// Holds a file open as another program would, until its input closes: the
// path, the access ("read", "write" or "delete") and the sharing ("none", "read" or
// "all") are its arguments. It writes "held" once the file is open.

#include <cstdio>
#include <cwchar>
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    const DWORD access = std::wcscmp(argv[2], L"write") == 0    ? GENERIC_WRITE
                         : std::wcscmp(argv[2], L"delete") == 0 ? DELETE
                                                                : GENERIC_READ;
    const DWORD sharing = std::wcscmp(argv[3], L"all") == 0
                              ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                          : std::wcscmp(argv[3], L"read") == 0 ? FILE_SHARE_READ
                                                               : 0;
    const HANDLE file = ::CreateFileW(argv[1], access, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    ::CloseHandle(file);
    return 0;
}
