/* Holds a file open the way a spreadsheet keeps an open file: read access,
 * sharing read only, so that no other program may write it meanwhile.
 *
 *   hold_file.exe FILE
 *
 * Prints "held" once the file is open (or "failed N" with GetLastError()
 * and ends with 1), keeps it open until a line (or the end) arrives on
 * standard input, then closes it and ends with 0. */

#include <stdio.h>
#include <windows.h>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: hold_file.exe FILE\n");
        return 2;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        printf("failed %lu\n", (unsigned long)GetLastError());
        fflush(stdout);
        return 1;
    }
    printf("held\n");
    fflush(stdout);
    char line[64];
    if (fgets(line, sizeof line, stdin) == NULL) {
        /* the end of the input lets go as well */
    }
    CloseHandle(file);
    return 0;
}
