/* A Windows stand-in for the K+ update program, for the tests under Wine: it runs for the number of
   seconds given as its first argument, or else until its input ends. */
#include <windows.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc > 1 && argv[1][0] >= '0' && argv[1][0] <= '9') {
        Sleep((DWORD)atoi(argv[1]) * 1000);
        return 0;
    }
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[256];
    DWORD got = 0;
    while (ReadFile(in, buffer, sizeof buffer, &got, NULL) && got > 0) {
    }
    return 0;
}
