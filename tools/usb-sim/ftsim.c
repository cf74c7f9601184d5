/* A stand-in for the FTDI D2XX driver library: a plotter on USB that takes
 * whatever is written to it and notes every call, for running the program
 * and its tests without the machine.
 *
 * Settings, from the environment; read at each FT_Open and, while no device
 * is open, at every other call too:
 *   FTSIM_RECEIVED  file of the bytes received (emptied at FT_Open, each
 *                   FT_Write appends); default $TMPDIR/ftsim-received.bin
 *   FTSIM_LOG       the calls, one line each, in order (emptied at FT_Open;
 *                   calls made with no FT_Open before them are appended);
 *                   default $TMPDIR/ftsim-calls.log. A line is the function
 *                   name and its arguments, then " -> N" when it returns N != 0.
 *   FTSIM_FAIL      calls that fail, separated by commas:
 *                     NAME            every call of NAME
 *                     NAME:n          the n-th call of NAME since FT_Open
 *                     NAME@c          the calls of NAME while chunk c is sent
 *                                     (after c-1 FT_Write calls)
 *                     NAME@c:n        the n-th of those
 *   FTSIM_STATUS    what a failing call returns (default 4, FT_IO_ERROR);
 *                   FTSIM_FAIL=FT_Open with FTSIM_STATUS=3 answers as FTDI's
 *                   library does for a chip that the kernel's ftdi_sio
 *                   driver holds, or that another program has open
 *   FTSIM_RXQUEUE   receive-queue level that FT_GetStatus and
 *                   FT_GetQueueStatus report (default 0)
 *   FTSIM_NODEVICE  1: no machine attached; FT_Open returns 2
 *   FTSIM_SHORTWRITE c: the write of chunk c takes only half of its bytes
 *                   and still returns 0, as a write cut short by the
 *                   write time-out does
 *   FTSIM_DEVICES   the FTDI chips attached, in the library's order:
 *                   "SERIAL,DESCRIPTION;SERIAL,DESCRIPTION;..."; default
 *                   one chip, "FTSIM001,FT232R USB UART". FT_Open n opens
 *                   the n-th (from 0), FT_OpenEx the one with the serial
 *                   number given; FT_CreateDeviceInfoList and
 *                   FT_GetDeviceInfoList list them.
 *   FTSIM_OPENED    file that each successful open overwrites with the
 *                   serial number of the chip it opened (none if unset)
 *
 * Like the real device, the chips can be opened once at a time: an open
 * while one is open returns 3, and a call with any handle but the open one
 * returns 1. Whichever chip is open receives the bytes.
 *
 * Built with FTSIM_WITHOUT_PURGE, the library lacks FT_Purge; built with
 * FTSIM_WITHOUT_DEVICE_LIST, it lacks FT_OpenEx, FT_CreateDeviceInfoList and
 * FT_GetDeviceInfoList, as a library that serves a single chip. */

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint32_t FT_STATUS;
typedef void *FT_HANDLE;
typedef uint32_t DWORD;
typedef uint32_t ULONG;

enum {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INVALID_PARAMETER = 6
};

#define FT_OPEN_BY_SERIAL_NUMBER 1
#define FT_FLAGS_OPENED 1

typedef struct {
    ULONG Flags;
    ULONG Type;
    ULONG ID;
    DWORD LocId;
    char SerialNumber[16];
    char Description[64];
    FT_HANDLE ftHandle;
} FT_DEVICE_LIST_INFO_NODE;

#define FTSIM_EXPORT __attribute__((visibility("default")))

enum Call { OPEN, RESET, PURGE, TIMEOUTS, QUEUE, STATUS, WRITE, CLOSE, OPENEX, CREATELIST, GETLIST, CALL_KINDS };
static const char *const callNames[CALL_KINDS] = {
    "FT_Open", "FT_ResetDevice", "FT_Purge", "FT_SetTimeouts",
    "FT_GetQueueStatus", "FT_GetStatus", "FT_Write", "FT_Close",
    "FT_OpenEx", "FT_CreateDeviceInfoList", "FT_GetDeviceInfoList",
};

#define MAX_DEVICES 16
struct Chip {
    char serial[16];
    char description[64];
};

struct Rule {
    int call;
    long chunk; /* 0: any chunk */
    long nth;   /* 0: every call */
};

#define MAX_RULES 32
#define PATH_SIZE 4096

static struct {
    char logPath[PATH_SIZE];
    char receivedPath[PATH_SIZE];
    struct Rule rules[MAX_RULES];
    int ruleCount;
    FT_STATUS failStatus;
    DWORD rxQueue;
    int noDevice;
    long shortWriteChunk;
    struct Chip chips[MAX_DEVICES];
    int chipCount;
    char openedPath[PATH_SIZE];
} settings;

static FILE *logFile;
static char logFilePath[PATH_SIZE];
static FILE *receivedFile;

static int deviceOpen;
static int openChip; /* which one, while deviceOpen */
static char device; /* its address is the handle */
static long callsSinceOpen[CALL_KINDS];
static long callsThisChunk[CALL_KINDS];
static long writesSinceOpen;

static void defaultPath(char *out, const char *variable, const char *fileName)
{
    const char *given = getenv(variable);
    if (given && *given) {
        snprintf(out, PATH_SIZE, "%s", given);
        return;
    }
    const char *dir = getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    snprintf(out, PATH_SIZE, "%s/%s", dir, fileName);
}

static unsigned long numberSetting(const char *variable, unsigned long fallback)
{
    const char *text = getenv(variable);
    if (!text || !*text)
        return fallback;
    char *end = NULL;
    unsigned long value = strtoul(text, &end, 0);
    return (end && *end == '\0') ? value : fallback;
}

static int callByName(const char *name, size_t length)
{
    for (int i = 0; i < CALL_KINDS; ++i)
        if (strlen(callNames[i]) == length && strncmp(callNames[i], name, length) == 0)
            return i;
    return -1;
}

/* One rule: NAME[@chunk][:nth]. Unreadable rules are left out. */
static void addRule(const char *text, size_t length)
{
    while (length && (*text == ' ' || *text == '\t')) {
        ++text;
        --length;
    }
    while (length && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        --length;
    if (!length || settings.ruleCount == MAX_RULES)
        return;
    size_t nameLength = strcspn(text, "@:");
    if (nameLength > length)
        nameLength = length;
    struct Rule rule = { callByName(text, nameLength), 0, 0 };
    if (rule.call < 0)
        return;
    const char *p = text + nameLength;
    const char *end = text + length;
    char *after = NULL;
    if (p < end && *p == '@') {
        rule.chunk = strtol(p + 1, &after, 10);
        if (after == p + 1 || rule.chunk < 1)
            return;
        p = after;
    }
    if (p < end && *p == ':') {
        rule.nth = strtol(p + 1, &after, 10);
        if (after == p + 1 || rule.nth < 1)
            return;
        p = after;
    }
    if (p != end)
        return;
    settings.rules[settings.ruleCount++] = rule;
}

/* "SERIAL,DESCRIPTION;..." into settings.chips; entries without a serial
 * number are left out. */
static void readChips(const char *text)
{
    settings.chipCount = 0;
    if (!text) {
        snprintf(settings.chips[0].serial, sizeof settings.chips[0].serial, "FTSIM001");
        snprintf(settings.chips[0].description, sizeof settings.chips[0].description, "FT232R USB UART");
        settings.chipCount = 1;
        return;
    }
    while (*text && settings.chipCount < MAX_DEVICES) {
        size_t length = strcspn(text, ";");
        size_t serialLength = strcspn(text, ",;");
        if (serialLength > length)
            serialLength = length;
        if (serialLength > 0) {
            struct Chip *chip = &settings.chips[settings.chipCount++];
            snprintf(chip->serial, sizeof chip->serial, "%.*s", (int)serialLength, text);
            const char *description = text + serialLength;
            int descriptionLength = (int)(length - serialLength);
            if (descriptionLength > 0 && *description == ',') {
                ++description;
                --descriptionLength;
            }
            snprintf(chip->description, sizeof chip->description, "%.*s", descriptionLength, description);
        }
        text += length;
        if (*text == ';')
            ++text;
    }
}

static void readSettings(void)
{
    defaultPath(settings.logPath, "FTSIM_LOG", "ftsim-calls.log");
    defaultPath(settings.receivedPath, "FTSIM_RECEIVED", "ftsim-received.bin");
    settings.failStatus = (FT_STATUS)numberSetting("FTSIM_STATUS", FT_IO_ERROR);
    settings.rxQueue = (DWORD)numberSetting("FTSIM_RXQUEUE", 0);
    settings.noDevice = numberSetting("FTSIM_NODEVICE", 0) != 0;
    settings.shortWriteChunk = (long)numberSetting("FTSIM_SHORTWRITE", 0);
    readChips(getenv("FTSIM_DEVICES"));
    if (settings.noDevice)
        settings.chipCount = 0;
    const char *opened = getenv("FTSIM_OPENED");
    snprintf(settings.openedPath, PATH_SIZE, "%s", opened ? opened : "");
    settings.ruleCount = 0;
    const char *fail = getenv("FTSIM_FAIL");
    while (fail && *fail) {
        size_t length = strcspn(fail, ",");
        addRule(fail, length);
        fail += length;
        if (*fail == ',')
            ++fail;
    }
}

/* The log file named by the settings: emptied when `fresh`, otherwise the
 * one already open, or the named one opened for appending. */
static void openLog(int fresh)
{
    if (!fresh && logFile && strcmp(logFilePath, settings.logPath) == 0)
        return;
    if (logFile)
        fclose(logFile);
    logFile = fopen(settings.logPath, fresh ? "w" : "a");
    snprintf(logFilePath, PATH_SIZE, "%s", settings.logPath);
}

static void openReceived(void)
{
    if (receivedFile)
        fclose(receivedFile);
    receivedFile = fopen(settings.receivedPath, "wb");
}

/* Counts the call and returns the status a rule asks for, or FT_OK. */
static FT_STATUS count(int call)
{
    if (call == OPEN || call == OPENEX) {
        readSettings();
        openLog(1);
        openReceived();
        memset(callsSinceOpen, 0, sizeof callsSinceOpen);
        memset(callsThisChunk, 0, sizeof callsThisChunk);
        writesSinceOpen = 0;
    } else if (!deviceOpen) {
        readSettings();
        openLog(0);
    }
    ++callsSinceOpen[call];
    ++callsThisChunk[call];
    for (int i = 0; i < settings.ruleCount; ++i) {
        const struct Rule *rule = &settings.rules[i];
        if (rule->call != call)
            continue;
        if (rule->chunk && rule->chunk != writesSinceOpen + 1)
            continue;
        const long nth = rule->chunk ? callsThisChunk[call] : callsSinceOpen[call];
        if (rule->nth && rule->nth != nth)
            continue;
        return settings.failStatus;
    }
    return FT_OK;
}

/* Logs the call and passes its status on. */
__attribute__((format(printf, 2, 3))) static FT_STATUS note(FT_STATUS status, const char *format, ...)
{
    if (logFile) {
        va_list args;
        va_start(args, format);
        vfprintf(logFile, format, args);
        va_end(args);
        if (status != FT_OK)
            fprintf(logFile, " -> %u", (unsigned)status);
        fputc('\n', logFile);
        fflush(logFile);
    }
    return status;
}

static int isOpenHandle(FT_HANDLE handle)
{
    return deviceOpen && handle == (FT_HANDLE)&device;
}

/* The status of a call on `handle`: a rule's, or FT_INVALID_HANDLE. */
static FT_STATUS onHandle(int call, FT_HANDLE handle)
{
    FT_STATUS status = count(call);
    if (status == FT_OK && !isOpenHandle(handle))
        status = FT_INVALID_HANDLE;
    return status;
}

/* Opens chip `index` (-1: none found) unless a rule said otherwise. */
static FT_STATUS openChipAt(FT_STATUS status, int index, FT_HANDLE *handle)
{
    if (status == FT_OK) {
        if (index < 0 || index >= settings.chipCount)
            status = FT_DEVICE_NOT_FOUND;
        else if (deviceOpen)
            status = FT_DEVICE_NOT_OPENED;
        else if (!handle)
            status = FT_INVALID_HANDLE;
    }
    if (status == FT_OK) {
        deviceOpen = 1;
        openChip = index;
        *handle = (FT_HANDLE)&device;
        if (settings.openedPath[0]) {
            FILE *opened = fopen(settings.openedPath, "w");
            if (opened) {
                fprintf(opened, "%s\n", settings.chips[index].serial);
                fclose(opened);
            }
        }
    }
    return status;
}

FTSIM_EXPORT FT_STATUS FT_Open(int deviceNumber, FT_HANDLE *handle)
{
    FT_STATUS status = openChipAt(count(OPEN), deviceNumber, handle);
    return note(status, "FT_Open %d", deviceNumber);
}

#ifndef FTSIM_WITHOUT_DEVICE_LIST
FTSIM_EXPORT FT_STATUS FT_OpenEx(void *arg, DWORD flags, FT_HANDLE *handle)
{
    FT_STATUS status = count(OPENEX);
    const char *serial = (flags == FT_OPEN_BY_SERIAL_NUMBER && arg) ? (const char *)arg : NULL;
    if (status == FT_OK && !serial)
        status = FT_INVALID_PARAMETER;
    int index = -1;
    for (int i = 0; serial && i < settings.chipCount; ++i)
        if (strcmp(settings.chips[i].serial, serial) == 0)
            index = i;
    status = openChipAt(status, index, handle);
    return note(status, "FT_OpenEx %s %u", serial ? serial : "?", (unsigned)flags);
}

FTSIM_EXPORT FT_STATUS FT_CreateDeviceInfoList(DWORD *countOut)
{
    FT_STATUS status = count(CREATELIST);
    if (status == FT_OK && countOut)
        *countOut = (DWORD)settings.chipCount;
    return note(status, "FT_CreateDeviceInfoList");
}

FTSIM_EXPORT FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *nodes, DWORD *countOut)
{
    FT_STATUS status = count(GETLIST);
    if (status == FT_OK && (!nodes || !countOut))
        status = FT_INVALID_PARAMETER;
    if (status == FT_OK) {
        for (int i = 0; i < settings.chipCount; ++i) {
            FT_DEVICE_LIST_INFO_NODE *node = &nodes[i];
            memset(node, 0, sizeof *node);
            const int open = deviceOpen && openChip == i;
            node->Flags = open ? FT_FLAGS_OPENED : 0;
            node->Type = 5; /* FT232R */
            node->ID = 0x04036001;
            node->LocId = (DWORD)(0x11 + i);
            snprintf(node->SerialNumber, sizeof node->SerialNumber, "%s", settings.chips[i].serial);
            snprintf(node->Description, sizeof node->Description, "%s", settings.chips[i].description);
            node->ftHandle = open ? (FT_HANDLE)&device : NULL;
        }
        *countOut = (DWORD)settings.chipCount;
    }
    return note(status, "FT_GetDeviceInfoList");
}
#endif

FTSIM_EXPORT FT_STATUS FT_ResetDevice(FT_HANDLE handle)
{
    return note(onHandle(RESET, handle), "FT_ResetDevice");
}

#ifndef FTSIM_WITHOUT_PURGE
FTSIM_EXPORT FT_STATUS FT_Purge(FT_HANDLE handle, ULONG mask)
{
    return note(onHandle(PURGE, handle), "FT_Purge %u", (unsigned)mask);
}
#endif

FTSIM_EXPORT FT_STATUS FT_SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout)
{
    return note(onHandle(TIMEOUTS, handle), "FT_SetTimeouts %u %u", (unsigned)readTimeout,
                (unsigned)writeTimeout);
}

FTSIM_EXPORT FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, DWORD *rxBytes)
{
    FT_STATUS status = onHandle(QUEUE, handle);
    if (status == FT_OK && rxBytes)
        *rxBytes = settings.rxQueue;
    return note(status, "FT_GetQueueStatus");
}

FTSIM_EXPORT FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD *rxBytes, DWORD *txBytes, DWORD *eventDWord)
{
    FT_STATUS status = onHandle(STATUS, handle);
    if (status == FT_OK) {
        if (rxBytes)
            *rxBytes = settings.rxQueue;
        if (txBytes)
            *txBytes = 0;
        if (eventDWord)
            *eventDWord = 0;
    }
    return note(status, "FT_GetStatus");
}

FTSIM_EXPORT FT_STATUS FT_Write(FT_HANDLE handle, void *buffer, DWORD bytesToWrite, DWORD *bytesWritten)
{
    FT_STATUS status = onHandle(WRITE, handle);
    DWORD written = 0;
    if (status == FT_OK && bytesToWrite) {
        if (!buffer) {
            status = FT_IO_ERROR;
        } else if (receivedFile) {
            const DWORD taken = settings.shortWriteChunk == (long)writesSinceOpen + 1 ? bytesToWrite / 2 : bytesToWrite;
            written = (DWORD)fwrite(buffer, 1, taken, receivedFile);
            fflush(receivedFile);
        }
    }
    if (bytesWritten)
        *bytesWritten = written;
    ++writesSinceOpen;
    memset(callsThisChunk, 0, sizeof callsThisChunk);
    return note(status, "FT_Write %u", (unsigned)bytesToWrite);
}

FTSIM_EXPORT FT_STATUS FT_Close(FT_HANDLE handle)
{
    FT_STATUS status = onHandle(CLOSE, handle);
    if (status == FT_OK)
        deviceOpen = 0;
    return note(status, "FT_Close");
}
