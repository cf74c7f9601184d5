/* A stand-in for the FTDI D2XX driver library: a plotter on USB that takes
 * whatever is written to it and notes every call, for running the program
 * and its tests without the machine.
 *
 * Settings, from the environment; read at each FT_Open and, while no device
 * is open, at every other call too:
 *   FTSIM_RECEIVED  file of the bytes received (emptied at an open while no
 *                   other chip is open, each FT_Write appends); default
 *                   $TMPDIR/ftsim-received.bin (on Windows %TEMP%\ftsim-received.bin). A '#' in the name stands for
 *                   the chip's number in FTSIM_DEVICES (0, 1, ...): each chip
 *                   then has a file of its own, emptied when it is opened
 *   FTSIM_LOG       the calls, one line each, in order (emptied at an open
 *                   while no chip is open; other calls are appended);
 *                   default $TMPDIR/ftsim-calls.log. A line is the function
 *                   name and its arguments, then " -> N" when it returns N != 0.
 *   FTSIM_FAIL      calls that fail, on every chip, separated by commas:
 *                     NAME            every call of NAME
 *                     NAME:n          the n-th call of NAME since FT_Open
 *                     NAME@c          the calls of NAME while chunk c is sent
 *                                     (after c-1 FT_Write calls)
 *                     NAME@c:n        the n-th of those
 *   FTSIM_FAIL_n    the same, for chip n (from 0) alone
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
 *                   "SERIAL,DESCRIPTION[,LOCATION];..."; default one chip,
 *                   "FTSIM001,FT232R USB UART". SERIAL may be empty (a chip
 *                   without a serial number) and several chips may share
 *                   one. LOCATION is the location id, one hex digit each for
 *                   the bus and the ports on the way, as 0x112 for USB path
 *                   1-1.2; by default chip n sits at 1-(n+1), 0x11 + n.
 *                   FT_Open n opens the n-th (from 0); FT_OpenEx the first
 *                   with the serial number given (FT_OPEN_BY_SERIAL_NUMBER)
 *                   or the one at the location id given
 *                   (FT_OPEN_BY_LOCATION); FT_CreateDeviceInfoList and
 *                   FT_GetDeviceInfoList list them.
 *   FTSIM_OPENED    file that each successful open overwrites with the
 *                   serial number of the chip it opened (none if unset)
 *   FTSIM_STALL     c[:SECONDS]: the write of chunk c waits SECONDS (a
 *                   whole number) before it takes the bytes, as a chip
 *                   that stops taking bytes does; without SECONDS, or with
 *                   "forever", it never returns
 *   FTSIM_STALL_n   the same, for chip n (from 0) alone
 *   FTSIM_HANG      calls that hang, separated by commas: NAME[:SECONDS]
 *                   makes every call of NAME wait SECONDS (a whole number)
 *                   before it does its work, as a driver stuck in the
 *                   kernel does; without SECONDS, or with "forever", it
 *                   never returns. FTSIM_HANG=FT_Close:30 holds each close
 *                   for half a minute; the chip stays open meanwhile
 *   FTSIM_POLL_US   microseconds that FT_GetStatus sleeps before it
 *                   returns, as FTDI's library does (default 0); other
 *                   threads' calls go on meanwhile
 *
 * Several chips can be open at once, each with its own handle, counts of
 * calls and received bytes, and be called from several threads at once
 * (one call runs at a time; a stalled write lets the others run). Like the real device, a chip can be opened once
 * at a time: an open of a chip that is open returns 3, and a call with a
 * handle that is not open returns 1.
 *
 * Built with FTSIM_WITHOUT_PURGE, the library lacks FT_Purge; built with
 * FTSIM_WITHOUT_DEVICE_LIST, it lacks FT_OpenEx, FT_CreateDeviceInfoList and
 * FT_GetDeviceInfoList, as a library that serves a single chip. */

#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* What differs between the platforms: how the library makes its calls
 * visible, how a call waits, and where temporary files go. The mutex is
 * POSIX threads on both (MinGW-w64's winpthreads on Windows). */
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#define FTSIM_EXPORT __declspec(dllexport)
static void waitMicroseconds(unsigned long microseconds)
{
    Sleep((DWORD)((microseconds + 999) / 1000));
}
static const char *temporaryFolder(void)
{
    const char *dir = getenv("TEMP");
    return dir && *dir ? dir : ".";
}
#define FTSIM_PATH_SEPARATOR "\\"
#else
#include <unistd.h>
#define FTSIM_EXPORT __attribute__((visibility("default")))
static void waitMicroseconds(unsigned long microseconds)
{
    usleep((useconds_t)microseconds);
}
static const char *temporaryFolder(void)
{
    const char *dir = getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}
#define FTSIM_PATH_SEPARATOR "/"
#endif

typedef uint32_t FT_STATUS;
typedef void *FT_HANDLE;
#ifndef _WIN32
typedef uint32_t DWORD;
typedef uint32_t ULONG;
#endif

enum {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INVALID_PARAMETER = 6
};

#define FT_OPEN_BY_SERIAL_NUMBER 1
#define FT_OPEN_BY_LOCATION 4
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

enum Call { OPEN, RESET, PURGE, TIMEOUTS, QUEUE, STATUS, WRITE, CLOSE, OPENEX, CREATELIST, GETLIST, CALL_KINDS };
static const char *const callNames[CALL_KINDS] = {
    "FT_Open", "FT_ResetDevice", "FT_Purge", "FT_SetTimeouts",
    "FT_GetQueueStatus", "FT_GetStatus", "FT_Write", "FT_Close",
    "FT_OpenEx", "FT_CreateDeviceInfoList", "FT_GetDeviceInfoList",
};

#define MAX_DEVICES 15
struct Chip {
    char serial[16];
    char description[64];
    DWORD location;
};

struct Rule {
    int chip;   /* -1: every chip */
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
    long stallChunk[MAX_DEVICES];  /* 0: no write stalls */
    long stallSeconds[MAX_DEVICES]; /* -1: forever */
    unsigned long pollMicroseconds;
    long hangSeconds[CALL_KINDS]; /* 0: no hang, -1: forever */
} settings;

static pthread_mutex_t callLock = PTHREAD_MUTEX_INITIALIZER;

static FILE *logFile;
static char logFilePath[PATH_SIZE];

/* One open chip; its address is the handle. */
struct Device {
    int open;
    int chip; /* its number in settings.chips */
    FILE *received;
    long callsSinceOpen[CALL_KINDS];
    long callsThisChunk[CALL_KINDS];
    long writesSinceOpen;
};
static struct Device devices[MAX_DEVICES];

static void defaultPath(char *out, const char *variable, const char *fileName)
{
    const char *given = getenv(variable);
    if (given && *given) {
        snprintf(out, PATH_SIZE, "%s", given);
        return;
    }
    snprintf(out, PATH_SIZE, "%s" FTSIM_PATH_SEPARATOR "%s", temporaryFolder(), fileName);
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

/* One rule: NAME[@chunk][:nth], for chip `chip` (-1: all). Unreadable rules
 * are left out. */
static void addRule(int chip, const char *text, size_t length)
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
    struct Rule rule = { chip, callByName(text, nameLength), 0, 0 };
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

/* "SERIAL,DESCRIPTION[,LOCATION];..." into settings.chips; empty entries are
 * left out. */
static void readChips(const char *text)
{
    settings.chipCount = 0;
    if (!text) {
        snprintf(settings.chips[0].serial, sizeof settings.chips[0].serial, "FTSIM001");
        snprintf(settings.chips[0].description, sizeof settings.chips[0].description, "FT232R USB UART");
        settings.chips[0].location = 0x11;
        settings.chipCount = 1;
        return;
    }
    while (*text && settings.chipCount < MAX_DEVICES) {
        size_t length = strcspn(text, ";");
        if (length > 0) {
            struct Chip *chip = &settings.chips[settings.chipCount];
            chip->location = (DWORD)(0x11 + settings.chipCount);
            ++settings.chipCount;
            size_t serialLength = strcspn(text, ",;");
            if (serialLength > length)
                serialLength = length;
            snprintf(chip->serial, sizeof chip->serial, "%.*s", (int)serialLength, text);
            const char *description = text + serialLength;
            size_t descriptionLength = length - serialLength;
            if (descriptionLength > 0 && *description == ',') {
                ++description;
                --descriptionLength;
            }
            const char *comma = memchr(description, ',', descriptionLength);
            if (comma) {
                chip->location = (DWORD)strtoul(comma + 1, NULL, 16);
                descriptionLength = (size_t)(comma - description);
            }
            snprintf(chip->description, sizeof chip->description, "%.*s", (int)descriptionLength, description);
        }
        text += length;
        if (*text == ';')
            ++text;
    }
}

static void readRules(int chip, const char *fail)
{
    while (fail && *fail) {
        size_t length = strcspn(fail, ",");
        addRule(chip, fail, length);
        fail += length;
        if (*fail == ',')
            ++fail;
    }
}

/* "c[:SECONDS]" or "c:forever" into the stall of chip `chip` (-1: all). */
static void readStall(int chip, const char *text)
{
    if (!text || !*text)
        return;
    char *end = NULL;
    long chunk = strtol(text, &end, 10);
    if (end == text || chunk < 1)
        return;
    long seconds = -1;
    if (*end == ':' && strcmp(end + 1, "forever") != 0)
        seconds = strtol(end + 1, NULL, 10);
    for (int i = 0; i < MAX_DEVICES; ++i) {
        if (chip < 0 || chip == i) {
            settings.stallChunk[i] = chunk;
            settings.stallSeconds[i] = seconds;
        }
    }
}

/* "NAME[:SECONDS],..." into settings.hangSeconds. */
static void readHangs(const char *text)
{
    memset(settings.hangSeconds, 0, sizeof settings.hangSeconds);
    while (text && *text) {
        const size_t length = strcspn(text, ",");
        const size_t nameLength = strcspn(text, ":,");
        const int call = callByName(text, nameLength);
        if (call >= 0) {
            long seconds = -1;
            if (nameLength < length && strncmp(text + nameLength + 1, "forever", 7) != 0)
                seconds = strtol(text + nameLength + 1, NULL, 10);
            settings.hangSeconds[call] = seconds;
        }
        text += length;
        if (*text == ',')
            ++text;
    }
}

/* A call named in FTSIM_HANG waits here, called with the lock held; the
 * other threads' calls go on meanwhile. */
static void hangIn(int call)
{
    const long seconds = settings.hangSeconds[call];
    if (!seconds)
        return;
    pthread_mutex_unlock(&callLock);
    for (long waited = 0; seconds < 0 || waited < seconds; ++waited)
        waitMicroseconds(1000000);
    pthread_mutex_lock(&callLock);
}

static void readSettings(void)
{
    defaultPath(settings.logPath, "FTSIM_LOG", "ftsim-calls.log");
    defaultPath(settings.receivedPath, "FTSIM_RECEIVED", "ftsim-received.bin");
    settings.failStatus = (FT_STATUS)numberSetting("FTSIM_STATUS", FT_IO_ERROR);
    settings.rxQueue = (DWORD)numberSetting("FTSIM_RXQUEUE", 0);
    settings.noDevice = numberSetting("FTSIM_NODEVICE", 0) != 0;
    settings.shortWriteChunk = (long)numberSetting("FTSIM_SHORTWRITE", 0);
    settings.pollMicroseconds = numberSetting("FTSIM_POLL_US", 0);
    readChips(getenv("FTSIM_DEVICES"));
    if (settings.noDevice)
        settings.chipCount = 0;
    const char *opened = getenv("FTSIM_OPENED");
    snprintf(settings.openedPath, PATH_SIZE, "%s", opened ? opened : "");
    settings.ruleCount = 0;
    readRules(-1, getenv("FTSIM_FAIL"));
    for (int i = 0; i < settings.chipCount; ++i) {
        char name[32];
        snprintf(name, sizeof name, "FTSIM_FAIL_%d", i);
        readRules(i, getenv(name));
    }
    readHangs(getenv("FTSIM_HANG"));
    memset(settings.stallChunk, 0, sizeof settings.stallChunk);
    readStall(-1, getenv("FTSIM_STALL"));
    for (int i = 0; i < MAX_DEVICES; ++i) {
        char name[32];
        snprintf(name, sizeof name, "FTSIM_STALL_%d", i);
        readStall(i, getenv(name));
    }
}

static int anyDeviceOpen(void)
{
    for (int i = 0; i < MAX_DEVICES; ++i)
        if (devices[i].open)
            return 1;
    return 0;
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

/* The received-bytes file of chip `chip`: its own where the name has a '#',
 * else the one shared file, emptied only while no other chip is open. */
static FILE *openReceived(int chip)
{
    char path[PATH_SIZE];
    const char *mark = strchr(settings.receivedPath, '#');
    int fresh = 1;
    if (mark) {
        snprintf(path, PATH_SIZE, "%.*s%d%s", (int)(mark - settings.receivedPath), settings.receivedPath, chip,
                 mark + 1);
    } else {
        snprintf(path, PATH_SIZE, "%s", settings.receivedPath);
        fresh = !anyDeviceOpen();
    }
    return fopen(path, fresh ? "wb" : "ab");
}

/* Counts a call on `device` (null: none open) and returns the status a rule
 * asks for, or FT_OK. */
static FT_STATUS count(int call, struct Device *device)
{
    if (!anyDeviceOpen()) {
        readSettings();
        openLog(call == OPEN || call == OPENEX);
        /* An open empties the shared file of received bytes, even one that
         * fails. */
        if ((call == OPEN || call == OPENEX) && !strchr(settings.receivedPath, '#')) {
            FILE *emptied = fopen(settings.receivedPath, "wb");
            if (emptied)
                fclose(emptied);
        }
    }
    if (!device)
        return FT_OK;
    ++device->callsSinceOpen[call];
    ++device->callsThisChunk[call];
    for (int i = 0; i < settings.ruleCount; ++i) {
        const struct Rule *rule = &settings.rules[i];
        if (rule->call != call || (rule->chip >= 0 && rule->chip != device->chip))
            continue;
        if (rule->chunk && rule->chunk != device->writesSinceOpen + 1)
            continue;
        const long nth = rule->chunk ? device->callsThisChunk[call] : device->callsSinceOpen[call];
        if (rule->nth && rule->nth != nth)
            continue;
        return settings.failStatus;
    }
    return FT_OK;
}

/* The rule's status for an open of chip `chip`, counted as its first call. */
static FT_STATUS countOpen(int call, int chip)
{
    static struct Device opening;
    memset(&opening, 0, sizeof opening);
    opening.chip = chip;
    FT_STATUS status = count(call, &opening);
    return status;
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

/* The open device of `handle`, or null. */
static struct Device *openDevice(FT_HANDLE handle)
{
    for (int i = 0; i < MAX_DEVICES; ++i)
        if (handle == (FT_HANDLE)&devices[i] && devices[i].open)
            return &devices[i];
    return NULL;
}

/* The status of a call on `handle`: a rule's, or FT_INVALID_HANDLE. */
static FT_STATUS onHandle(int call, FT_HANDLE handle)
{
    struct Device *device = openDevice(handle);
    FT_STATUS status = count(call, device);
    if (status == FT_OK && !device)
        status = FT_INVALID_HANDLE;
    return status;
}

static int chipIsOpen(int chip)
{
    for (int i = 0; i < MAX_DEVICES; ++i)
        if (devices[i].open && devices[i].chip == chip)
            return 1;
    return 0;
}

/* Opens chip `index` (-1: none found) unless a rule said otherwise. */
static FT_STATUS openChipAt(FT_STATUS status, int index, FT_HANDLE *handle)
{
    if (status == FT_OK) {
        if (index < 0 || index >= settings.chipCount)
            status = FT_DEVICE_NOT_FOUND;
        else if (chipIsOpen(index))
            status = FT_DEVICE_NOT_OPENED;
        else if (!handle)
            status = FT_INVALID_HANDLE;
    }
    if (status != FT_OK)
        return status;
    struct Device *device = NULL;
    for (int i = 0; i < MAX_DEVICES && !device; ++i)
        if (!devices[i].open)
            device = &devices[i];
    if (!device)
        return FT_DEVICE_NOT_OPENED;
    memset(device, 0, sizeof *device);
    device->chip = index;
    device->received = openReceived(index);
    device->callsSinceOpen[OPEN] = 1; /* the open itself */
    device->open = 1;
    *handle = (FT_HANDLE)device;
    if (settings.openedPath[0]) {
        FILE *opened = fopen(settings.openedPath, "w");
        if (opened) {
            fprintf(opened, "%s\n", settings.chips[index].serial);
            fclose(opened);
        }
    }
    return status;
}

static FT_STATUS locked_FT_Open(int deviceNumber, FT_HANDLE *handle)
{
    FT_STATUS status = countOpen(OPEN, deviceNumber);
    hangIn(OPEN);
    status = openChipAt(status, deviceNumber, handle);
    return note(status, "FT_Open %d", deviceNumber);
}

#ifndef FTSIM_WITHOUT_DEVICE_LIST
static FT_STATUS locked_FT_OpenEx(void *arg, DWORD flags, FT_HANDLE *handle)
{
    if (!anyDeviceOpen())
        readSettings();
    const char *serial = (flags == FT_OPEN_BY_SERIAL_NUMBER && arg) ? (const char *)arg : NULL;
    const DWORD location = flags == FT_OPEN_BY_LOCATION ? (DWORD)(uintptr_t)arg : 0;
    int index = -1;
    for (int i = 0; index < 0 && i < settings.chipCount; ++i) {
        if (serial ? strcmp(settings.chips[i].serial, serial) == 0
                   : flags == FT_OPEN_BY_LOCATION && settings.chips[i].location == location)
            index = i;
    }
    FT_STATUS status = countOpen(OPENEX, index);
    hangIn(OPENEX);
    if (status == FT_OK && !serial && flags != FT_OPEN_BY_LOCATION)
        status = FT_INVALID_PARAMETER;
    status = openChipAt(status, index, handle);
    if (flags == FT_OPEN_BY_LOCATION)
        return note(status, "FT_OpenEx 0x%x %u", (unsigned)location, (unsigned)flags);
    return note(status, "FT_OpenEx %s %u", serial ? serial : "?", (unsigned)flags);
}

static FT_STATUS locked_FT_CreateDeviceInfoList(DWORD *countOut)
{
    FT_STATUS status = count(CREATELIST, NULL);
    hangIn(CREATELIST);
    if (status == FT_OK && countOut)
        *countOut = (DWORD)settings.chipCount;
    return note(status, "FT_CreateDeviceInfoList");
}

static FT_STATUS locked_FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *nodes, DWORD *countOut)
{
    FT_STATUS status = count(GETLIST, NULL);
    hangIn(GETLIST);
    if (status == FT_OK && (!nodes || !countOut))
        status = FT_INVALID_PARAMETER;
    if (status == FT_OK) {
        for (int i = 0; i < settings.chipCount; ++i) {
            FT_DEVICE_LIST_INFO_NODE *node = &nodes[i];
            memset(node, 0, sizeof *node);
            struct Device *open = NULL;
            for (int d = 0; d < MAX_DEVICES; ++d)
                if (devices[d].open && devices[d].chip == i)
                    open = &devices[d];
            node->Flags = open ? FT_FLAGS_OPENED : 0;
            node->Type = 5; /* FT232R */
            node->ID = 0x04036001;
            node->LocId = settings.chips[i].location;
            snprintf(node->SerialNumber, sizeof node->SerialNumber, "%s", settings.chips[i].serial);
            snprintf(node->Description, sizeof node->Description, "%s", settings.chips[i].description);
            node->ftHandle = open ? (FT_HANDLE)open : NULL;
        }
        *countOut = (DWORD)settings.chipCount;
    }
    return note(status, "FT_GetDeviceInfoList");
}
#endif

static FT_STATUS locked_FT_ResetDevice(FT_HANDLE handle)
{
    FT_STATUS status = onHandle(RESET, handle);
    hangIn(RESET);
    return note(status, "FT_ResetDevice");
}

#ifndef FTSIM_WITHOUT_PURGE
static FT_STATUS locked_FT_Purge(FT_HANDLE handle, ULONG mask)
{
    FT_STATUS status = onHandle(PURGE, handle);
    hangIn(PURGE);
    return note(status, "FT_Purge %u", (unsigned)mask);
}
#endif

static FT_STATUS locked_FT_SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout)
{
    return note(onHandle(TIMEOUTS, handle), "FT_SetTimeouts %u %u", (unsigned)readTimeout,
                (unsigned)writeTimeout);
}

static FT_STATUS locked_FT_GetQueueStatus(FT_HANDLE handle, DWORD *rxBytes)
{
    FT_STATUS status = onHandle(QUEUE, handle);
    if (status == FT_OK && rxBytes)
        *rxBytes = settings.rxQueue;
    return note(status, "FT_GetQueueStatus");
}

static FT_STATUS locked_FT_GetStatus(FT_HANDLE handle, DWORD *rxBytes, DWORD *txBytes, DWORD *eventDWord)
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

static FT_STATUS locked_FT_Write(FT_HANDLE handle, void *buffer, DWORD bytesToWrite, DWORD *bytesWritten)
{
    FT_STATUS status = onHandle(WRITE, handle);
    hangIn(WRITE);
    struct Device *device = openDevice(handle);
    if (status == FT_OK && !device)
        status = FT_INVALID_HANDLE; /* closed while the write hung */
    if (status == FT_OK && settings.stallChunk[device->chip] == device->writesSinceOpen + 1) {
        /* The other chips' calls go on meanwhile. */
        const long seconds = settings.stallSeconds[device->chip];
        pthread_mutex_unlock(&callLock);
        for (long waited = 0; seconds < 0 || waited < seconds; ++waited)
            waitMicroseconds(1000000);
        pthread_mutex_lock(&callLock);
        device = openDevice(handle);
        if (!device)
            status = FT_INVALID_HANDLE;
    }
    DWORD written = 0;
    if (status == FT_OK && bytesToWrite) {
        if (!buffer) {
            status = FT_IO_ERROR;
        } else if (device->received) {
            const DWORD taken =
                settings.shortWriteChunk == device->writesSinceOpen + 1 ? bytesToWrite / 2 : bytesToWrite;
            written = (DWORD)fwrite(buffer, 1, taken, device->received);
            fflush(device->received);
        }
    }
    if (bytesWritten)
        *bytesWritten = written;
    if (device) {
        ++device->writesSinceOpen;
        memset(device->callsThisChunk, 0, sizeof device->callsThisChunk);
    }
    return note(status, "FT_Write %u", (unsigned)bytesToWrite);
}

static FT_STATUS locked_FT_Close(FT_HANDLE handle)
{
    FT_STATUS status = onHandle(CLOSE, handle);
    hangIn(CLOSE);
    struct Device *device = openDevice(handle);
    if (status == FT_OK && device) {
        if (device->received)
            fclose(device->received);
        device->received = NULL;
        device->open = 0;
    }
    return note(status, "FT_Close");
}

/* Every call holds the lock: the settings, the log and the devices are
 * shared by the threads that call. */
FTSIM_EXPORT FT_STATUS FT_Open(int deviceNumber, FT_HANDLE *handle)
{
    pthread_mutex_lock(&callLock);
    FT_STATUS status = locked_FT_Open(deviceNumber, handle);
    pthread_mutex_unlock(&callLock);
    return status;
}

#ifndef FTSIM_WITHOUT_DEVICE_LIST
FTSIM_EXPORT FT_STATUS FT_OpenEx(void *arg, DWORD flags, FT_HANDLE *handle)
{
    pthread_mutex_lock(&callLock);
    FT_STATUS status = locked_FT_OpenEx(arg, flags, handle);
    pthread_mutex_unlock(&callLock);
    return status;
}
#endif

#ifndef FTSIM_WITHOUT_DEVICE_LIST
FTSIM_EXPORT FT_STATUS FT_CreateDeviceInfoList(DWORD *countOut)
{
    pthread_mutex_lock(&callLock);
    FT_STATUS status = locked_FT_CreateDeviceInfoList(countOut);
    pthread_mutex_unlock(&callLock);
    return status;
}
#endif

#ifndef FTSIM_WITHOUT_DEVICE_LIST
FTSIM_EXPORT FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE *nodes, DWORD *countOut)
{
    pthread_mutex_lock(&callLock);
    FT_STATUS status = locked_FT_GetDeviceInfoList(nodes, countOut);
    pthread_mutex_unlock(&callLock);
    return status;
}
#endif

FTSIM_EXPORT FT_STATUS FT_ResetDevice(FT_HANDLE handle)
{
    pthread_mutex_lock(&callLock);
    FT_STATUS status = locked_FT_ResetDevice(handle);
    pthread_mutex_unlock(&callLock);
    return status;
}

#ifndef FTSIM_WITHOUT_PURGE
FTSIM_EXPORT FT_STATUS FT_Purge(FT_HANDLE handle, ULONG mask)
{
    pthread_mutex_lock(&callLock);
    FT_STATUS status = locked_FT_Purge(handle, mask);
    pthread_mutex_unlock(&callLock);
    return status;
}
#endif

FTSIM_EXPORT FT_STATUS FT_SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout)
{
    pthread_mutex_lock(&callLock);
    FT_STATUS status = locked_FT_SetTimeouts(handle, readTimeout, writeTimeout);
    pthread_mutex_unlock(&callLock);
    return status;
}

FTSIM_EXPORT FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, DWORD *rxBytes)
{
    pthread_mutex_lock(&callLock);
    FT_STATUS status = locked_FT_GetQueueStatus(handle, rxBytes);
    pthread_mutex_unlock(&callLock);
    return status;
}

FTSIM_EXPORT FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD *rxBytes, DWORD *txBytes, DWORD *eventDWord)
{
    pthread_mutex_lock(&callLock);
    FT_STATUS status = locked_FT_GetStatus(handle, rxBytes, txBytes, eventDWord);
    const unsigned long pollSleep = settings.pollMicroseconds;
    pthread_mutex_unlock(&callLock);
    if (pollSleep)
        waitMicroseconds(pollSleep);
    return status;
}

FTSIM_EXPORT FT_STATUS FT_Write(FT_HANDLE handle, void *buffer, DWORD bytesToWrite, DWORD *bytesWritten)
{
    pthread_mutex_lock(&callLock);
    FT_STATUS status = locked_FT_Write(handle, buffer, bytesToWrite, bytesWritten);
    pthread_mutex_unlock(&callLock);
    return status;
}

FTSIM_EXPORT FT_STATUS FT_Close(FT_HANDLE handle)
{
    pthread_mutex_lock(&callLock);
    FT_STATUS status = locked_FT_Close(handle);
    pthread_mutex_unlock(&callLock);
    return status;
}
