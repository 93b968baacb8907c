// A stand-in for the K+ update process, copied as cons.exe into a K+ folder: it runs until the
// file named by its argument exists, so a test decides when "the update" ends.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    while (GetFileAttributesW(argv[1]) == INVALID_FILE_ATTRIBUTES) Sleep(20);
    return 0;
}
