/* uia_window: what a screen reader on Windows learns of a window through UI
 * Automation, asked from another process as a screen reader asks:
 *
 *   uia_window.exe TITLE [SECONDS]
 *
 * finds the first visible top-level window whose title starts with TITLE
 * (waiting up to SECONDS, default 20) and prints one line:
 *
 *   <control type id>\t<name>\t<framework>
 *
 * (50032 is a window; the framework is "Qt" when the program's own
 * provider answered). Exit status 0 when it answered, 1 when no such window
 * appeared, 2 when UI Automation gave no answer.
 *
 * UI Automation's flat client calls are loaded from uiautomationcore.dll at
 * run time, declared here from their documentation. Only the window itself
 * is asked: Wine does not walk to its children (its UiaNavigate answers
 * E_NOTIMPL). */
#include <windows.h>
#include <oleauto.h>
#include <stdio.h>
#include <wchar.h>

typedef void *UiaNode;
typedef HRESULT(WINAPI *NodeFromHandle)(HWND, UiaNode *);
typedef HRESULT(WINAPI *GetPropertyValue)(UiaNode, int, VARIANT *);
typedef BOOL(WINAPI *NodeRelease)(UiaNode);

enum { ControlTypeProperty = 30003, NameProperty = 30005, FrameworkIdProperty = 30024 };

typedef struct
{
    const wchar_t *prefix;
    HWND found;
} Search;

static BOOL CALLBACK lookAt(HWND window, LPARAM data)
{
    Search *search = (Search *)data;
    wchar_t title[512] = {0};
    GetWindowTextW(window, title, 512);
    if (IsWindowVisible(window) && wcsncmp(title, search->prefix, wcslen(search->prefix)) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

static const wchar_t *text(const VARIANT *value)
{
    return value->vt == VT_BSTR && value->bstrVal ? value->bstrVal : L"";
}

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2) {
        fwprintf(stderr, L"usage: uia_window TITLE [SECONDS]\n");
        return 2;
    }
    const int seconds = argc > 2 ? _wtoi(argv[2]) : 20;
    Search search = {argv[1], NULL};
    for (int tenths = 0; !search.found && tenths <= seconds * 10; ++tenths) {
        EnumWindows(lookAt, (LPARAM)&search);
        if (!search.found)
            Sleep(100);
    }
    if (!search.found) {
        fwprintf(stderr, L"uia_window: no window titled \"%ls...\" appeared\n", argv[1]);
        return 1;
    }
    CoInitializeEx(NULL, COINIT_MULTITHREADED);
    HMODULE library = LoadLibraryExW(L"uiautomationcore.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
    NodeFromHandle nodeFromHandle = library ? (NodeFromHandle)(void *)GetProcAddress(library, "UiaNodeFromHandle") : NULL;
    GetPropertyValue property = library ? (GetPropertyValue)(void *)GetProcAddress(library, "UiaGetPropertyValue") : NULL;
    NodeRelease release = library ? (NodeRelease)(void *)GetProcAddress(library, "UiaNodeRelease") : NULL;
    if (!nodeFromHandle || !property || !release) {
        fwprintf(stderr, L"uia_window: uiautomationcore.dll with UI Automation's client calls is missing\n");
        return 2;
    }
    UiaNode node = NULL;
    const HRESULT result = nodeFromHandle(search.found, &node);
    if (FAILED(result) || !node) {
        fwprintf(stderr, L"uia_window: UI Automation has no element for the window (0x%08lx)\n", (unsigned long)result);
        return 2;
    }
    VARIANT type, name, framework;
    VariantInit(&type);
    VariantInit(&name);
    VariantInit(&framework);
    property(node, ControlTypeProperty, &type);
    property(node, NameProperty, &name);
    property(node, FrameworkIdProperty, &framework);
    wprintf(L"%ld\t%ls\t%ls\n", type.vt == VT_I4 ? (long)type.lVal : -1L, text(&name), text(&framework));
    fflush(stdout);
    VariantClear(&name);
    VariantClear(&framework);
    release(node);
    CoUninitialize();
    return 0;
}
