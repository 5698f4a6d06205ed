// plomek's own stand-in for the Windows user interface, GDI and kernel calls: what the game uses,
// the process times and performance counter the frame benchmark reads, and Sleep. Names,
// parameter orders and types follow the real API, so the same game sources build against the
// real SDK; values the game never depends on are ours. No min/max macros, so this sits beside the
// standard library.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define FAR
#define NEAR
#define CONST const

#ifndef NULL
#define NULL 0
#endif

#define TRUE  1
#define FALSE 0

// An int, not a bool, so any nonzero value counts as true. Test against FALSE or zero; a
// comparison with TRUE misses values such as -1.
typedef int            BOOL;
typedef unsigned char  BYTE;
typedef uint16_t       WORD;
// Fixed at 32 bits, because unsigned long is 64 bits wide on many 64-bit systems and would break
// the structure sizes asserted below.
typedef uint32_t       DWORD;
typedef int32_t        LONG;
typedef uint32_t       ULONG;
typedef int64_t        LONGLONG;
typedef int            INT;
typedef unsigned int   UINT;
typedef char           CHAR;
// One UTF-16 code unit per WCHAR, as on Windows (wider here, so that L"" literals fit it).
typedef wchar_t        WCHAR;
// Signed, so that the failure bit at the top makes the value negative; SUCCEEDED and FAILED rest
// on this.
typedef int32_t        HRESULT;
typedef uintptr_t      UINT_PTR;
typedef intptr_t       LONG_PTR;
typedef uintptr_t      ULONG_PTR;
typedef uintptr_t      DWORD_PTR;
// As wide as a pointer, like LPARAM and LRESULT, so a message can carry an address without cutting
// it short.
typedef uintptr_t      WPARAM;
typedef intptr_t       LPARAM;
typedef intptr_t       LRESULT;
typedef WORD           ATOM;
typedef DWORD          COLORREF;
typedef int            HFILE;

typedef void*          LPVOID;
typedef const void*    LPCVOID;
typedef BYTE*          PBYTE;
typedef BYTE*          LPBYTE;
typedef DWORD*         LPDWORD;
typedef CHAR*          LPSTR;
typedef const CHAR*    LPCSTR;
typedef WCHAR*         LPWSTR;
typedef const WCHAR*   LPCWSTR;
typedef void*          HANDLE;
typedef void*          HGDIOBJ;
typedef HANDLE         HGLOBAL;

// Distinct handle types, as a STRICT build of the real headers has them.
#define PLOMEK_DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
// Each handle points to a struct of its own, so passing an HDC for an HWND does not compile. All
// still convert to void*, so HANDLE and HGDIOBJ parameters accept any of them, while the way back
// needs a cast in C++.
PLOMEK_DECLARE_HANDLE(HWND);
PLOMEK_DECLARE_HANDLE(HINSTANCE);
PLOMEK_DECLARE_HANDLE(HICON);
PLOMEK_DECLARE_HANDLE(HBRUSH);
PLOMEK_DECLARE_HANDLE(HBITMAP);
PLOMEK_DECLARE_HANDLE(HDC);
PLOMEK_DECLARE_HANDLE(HMENU);
PLOMEK_DECLARE_HANDLE(HRSRC);
#undef PLOMEK_DECLARE_HANDLE
// The same type as HINSTANCE, as HCURSOR is the same as HICON: the compiler does not tell these
// pairs apart.
typedef HINSTANCE HMODULE;
typedef HICON     HCURSOR;

// By convention right and bottom lie just outside: { 0, 0, 640, 480 } covers 640 x 480 pixels, and
// the width is right - left.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT;

typedef struct _GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t  Data4[8];
} GUID, IID, *LPGUID;
typedef const IID& REFIID;
typedef const GUID& REFGUID;

// Compares field by field and stops at the first difference. IID is another name for GUID, so this
// also serves interface ids. It is inline because the header may be included by many source files.
inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// One 64-bit count of 100 ns units in two halves; 10000 units are a millisecond. Widen the high
// half before shifting it by 32, and do not cast the struct to a 64-bit pointer, as it is aligned
// to only 4 bytes.
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

// The halves overlay QuadPart in little-endian order: HighPart 1 with LowPart 0 reads as
// 4294967296.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG  HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef struct tagMSG {
    HWND   hwnd;
    UINT   message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD  time;
    POINT  pt;
} MSG, *PMSG, *LPMSG;

typedef LRESULT (CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagWNDCLASSA {
    UINT      style;
    WNDPROC   lpfnWndProc;
    int       cbClsExtra;
    int       cbWndExtra;
    HINSTANCE hInstance;
    HICON     hIcon;
    HCURSOR   hCursor;
    HBRUSH    hbrBackground;
    LPCSTR    lpszMenuName;
    LPCSTR    lpszClassName;
} WNDCLASSA, *PWNDCLASSA, *LPWNDCLASSA;

typedef struct tagBITMAP {
    LONG   bmType;
    LONG   bmWidth;
    LONG   bmHeight;
    // Bytes per row, padding included. Rows of a DIB are padded to 4 bytes, so 5 pixels of 8 bits
    // take 8 bytes; step through rows by this, not by bmWidth.
    LONG   bmWidthBytes;
    WORD   bmPlanes;
    WORD   bmBitsPixel;
    LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

// Blue comes first here but red comes first in PALETTEENTRY, so a bitmap's colour table must be
// copied field by field; a raw copy would swap red and blue.
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

#pragma pack(push, 2)
// Packed to 2 bytes to match the file: 2 + 4 + 2 + 2 + 4 = 14. With natural alignment bfSize would
// move from offset 2 to 4 and the struct would take 16 bytes, so headers read straight from a file
// would be wrong.
typedef struct tagBITMAPFILEHEADER {
    WORD  bfType;
    DWORD bfSize;
    WORD  bfReserved1;
    WORD  bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG  biWidth;
    // In the BMP format a positive height means that the bottom row is stored first, a negative
    // one that the top row is.
    LONG  biHeight;
    WORD  biPlanes;
    WORD  biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG  biXPelsPerMeter;
    LONG  biYPelsPerMeter;
    // Zero stands for the full table of the bit depth, so an 8-bit bitmap with 0 here has 256
    // colours.
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

#define BI_RGB                0
#define BI_RLE8               1
#define BI_RLE4               2
#define BI_BITFIELDS          3

// Results
#define S_OK                  ((HRESULT)0)
#define E_FAIL                ((HRESULT)0x80004005L)
#define E_NOINTERFACE         ((HRESULT)0x80004002L)
#define E_POINTER             ((HRESULT)0x80004003L)
#define E_OUTOFMEMORY         ((HRESULT)0x8007000EL)
#define E_INVALIDARG          ((HRESULT)0x80070057L)
// Tests the sign only, so every value from 0 up is a success, not just S_OK.
#define SUCCEEDED(hr)         (((HRESULT)(hr)) >= 0)
#define FAILED(hr)            (((HRESULT)(hr)) < 0)

// Resources
#define MAKEINTRESOURCEA(i)   ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE(i)    MAKEINTRESOURCEA(i)
// A resource id travels as a pointer with a value below 65536. MAKEINTRESOURCEA(2) is such a
// pointer and gives true here; it must not be read as a string.
#define IS_INTRESOURCE(p)     ((((ULONG_PTR)(p)) >> 16) == 0)
#define RT_BITMAP             MAKEINTRESOURCEA(2)
#define RT_ICON               MAKEINTRESOURCEA(3)
#define IDC_ARROW             MAKEINTRESOURCEA(32512)

// The low part comes first: MAKEWORD(0x34, 0x12) is 0x1234. The casts to BYTE keep a negative char
// from spreading its sign over the other half.
#define MAKEWORD(a, b)        ((WORD)(((BYTE)(a)) | ((WORD)((BYTE)(b))) << 8))
// The high word is widened to DWORD before the shift; as a promoted int, 0x8000 << 16 would not
// fit.
#define MAKELONG(a, b)        ((LONG)(((WORD)(a)) | ((DWORD)((WORD)(b))) << 16))
// The step through DWORD keeps a negative LONG from filling the upper half of a 64-bit LPARAM with
// ones.
#define MAKELPARAM(l, h)      ((LPARAM)(DWORD)MAKELONG(l, h))
// The result is unsigned: a packed coordinate of -1 comes out as 65535, so signed values need a
// cast to a 16-bit signed type.
#define LOWORD(l)             ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l)             ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))

// Colours
#define RGB(r, g, b)          ((COLORREF)(((BYTE)(r)) | (((WORD)((BYTE)(g))) << 8) | (((DWORD)((BYTE)(b))) << 16)))
// A COLORREF holds red in its lowest byte: RGB(0x12, 0x34, 0x56) is 0x00563412, the reverse of a
// 0x00RRGGBB pixel, so the two cannot be exchanged without swapping red and blue.
#define GetRValue(c)          ((BYTE)(c))
#define GetGValue(c)          ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c)          ((BYTE)((c) >> 16))
// Its top byte is set, which RGB never does, so it cannot be confused with a real colour.
#define CLR_INVALID           0xFFFFFFFF

// Window classes, styles and commands
#define CS_VREDRAW            0x0001
#define CS_HREDRAW            0x0002
#define WS_POPUP              0x80000000L
#define WS_VISIBLE            0x10000000L
#define WS_EX_TOPMOST         0x00000008L
#define SW_HIDE               0
#define SW_SHOWNORMAL         1
#define SW_SHOW               5
#define SW_SHOWDEFAULT        10
#define SM_CXSCREEN           0
#define SM_CYSCREEN           1
#define BLACK_BRUSH           4
// Zero, so it is merely the lack of PM_REMOVE and cannot be tested for with &.
#define PM_NOREMOVE           0x0000
#define PM_REMOVE             0x0001
#define MB_OK                 0x00000000L
#define IDOK                  1
#define CP_ACP                0  // the ANSI code page, 932 here

// Messages
#define WM_NULL               0x0000
#define WM_CREATE             0x0001
#define WM_DESTROY            0x0002
#define WM_ACTIVATE           0x0006
#define WM_SETFOCUS           0x0007
#define WM_KILLFOCUS          0x0008
#define WM_PAINT              0x000F
#define WM_SETTEXT            0x000C
#define WM_CLOSE              0x0010
// Ends a message loop rather than reaching a window: GetMessageA returns 0 for it.
#define WM_QUIT               0x0012
#define WM_ENDSESSION         0x0016
#define WM_ACTIVATEAPP        0x001C
#define WM_SETCURSOR          0x0020
#define WM_KEYDOWN            0x0100
#define WM_KEYUP              0x0101
#define WM_CHAR               0x0102
// On Windows, keys pressed while Alt is held arrive as this instead of WM_KEYDOWN, so a handler
// for Alt+Enter has to look here.
#define WM_SYSKEYDOWN         0x0104
#define WM_SYSKEYUP           0x0105
// Numbers from here up are free for a program's own messages.
#define WM_USER               0x0400

// Virtual keys
#define VK_BACK               0x08
#define VK_TAB                0x09
#define VK_RETURN             0x0D
#define VK_SHIFT              0x10
#define VK_CONTROL            0x11
// The Alt key.
#define VK_MENU               0x12
#define VK_PAUSE              0x13
#define VK_ESCAPE             0x1B
#define VK_SPACE              0x20
#define VK_LEFT               0x25
#define VK_UP                 0x26
#define VK_RIGHT              0x27
#define VK_DOWN               0x28
#define VK_NUMPAD0            0x60
#define VK_NUMPAD1            0x61
#define VK_NUMPAD2            0x62
#define VK_NUMPAD3            0x63
#define VK_NUMPAD4            0x64
#define VK_NUMPAD5            0x65
#define VK_NUMPAD6            0x66
#define VK_NUMPAD7            0x67
#define VK_NUMPAD8            0x68
#define VK_NUMPAD9            0x69
#define VK_F1                 0x70

// GDI
#define IMAGE_BITMAP          0
#define IMAGE_ICON            1
#define LR_DEFAULTCOLOR       0x00000000
#define LR_LOADFROMFILE       0x00000010
#define LR_CREATEDIBSECTION   0x00002000
#define SRCCOPY               ((DWORD)0x00CC0020)
#define OPAQUE                2
// An option of ExtTextOutA, not to be mixed up with OPAQUE, which is a mode for SetBkMode.
#define ETO_OPAQUE            0x0002
#define TRANSPARENT           1

// Files
#define OF_READ               0x00000000
#define HFILE_ERROR           ((HFILE)-1)
#define MAX_PATH              260
#define GENERIC_READ          0x80000000L
#define GENERIC_WRITE         0x40000000L
#define FILE_SHARE_READ       0x00000001
#define FILE_SHARE_WRITE      0x00000002
// These four are alternatives, not bits, and must not be combined: CREATE_NEW | CREATE_ALWAYS
// would be 3, which is OPEN_EXISTING.
#define CREATE_NEW            1
#define CREATE_ALWAYS         2
#define OPEN_EXISTING         3
#define OPEN_ALWAYS           4
#define LOCKFILE_FAIL_IMMEDIATELY 0x00000001
#define LOCKFILE_EXCLUSIVE_LOCK 0x00000002
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define IO_REPARSE_TAG_SYMLINK 0xA000000CL
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
// Has every bit set, so a test for FILE_ATTRIBUTE_DIRECTORY succeeds on it. Compare with this
// value before looking at single attributes.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
// All ones, not null, so a null check does not notice a CreateFileA that failed.
#define INVALID_HANDLE_VALUE  ((HANDLE)(LONG_PTR)-1)
// Can also be the low half of a genuine size of 4 GB or more; on Windows GetLastError tells the
// two apart.
#define INVALID_FILE_SIZE     ((DWORD)0xFFFFFFFF)
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_WRITE_THROUGH 0x00000008
#define ERROR_SUCCESS         0L
#define ERROR_FILE_NOT_FOUND  2L
#define ERROR_PATH_NOT_FOUND  3L
#define ERROR_ACCESS_DENIED   5L
#define ERROR_INVALID_HANDLE  6L
#define ERROR_WRITE_FAULT     29L
#define ERROR_READ_FAULT      30L
#define ERROR_NO_MORE_FILES   18L
#define ERROR_LOCK_VIOLATION  33L
#define ERROR_FILE_EXISTS     80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL       112L
#define ERROR_FILE_TOO_LARGE  223L
#define ERROR_ALREADY_EXISTS  183L
#define ERROR_INSUFFICIENT_BUFFER 122L

typedef struct _SECURITY_ATTRIBUTES {
    DWORD  nLength;
    LPVOID lpSecurityDescriptor;
    BOOL   bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    // Stands between month and day, so an initializer list in year, month, day order would put the
    // day in the wrong field. Sunday is 0, while months count from 1.
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

// One entry of a folder as FindFirstFileA and FindNextFileA give it; no short names.
typedef struct _WIN32_FIND_DATAA {
    DWORD    dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // The high half comes first, unlike in FILETIME. The size is (high << 32) | low, with high
    // widened to 64 bits before the shift.
    DWORD    nFileSizeHigh;
    DWORD    nFileSizeLow;
    DWORD    dwReserved0;
    DWORD    dwReserved1;
    // The bare name without its folder; put the folder searched in front before opening it.
    CHAR     cFileName[MAX_PATH];
    CHAR     cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

// Only the offset of a lock is read; the rest is there for code written against Windows.
typedef struct _OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    // The low half of a 64-bit position, with OffsetHigh as the upper half: 4 GB is Offset 0 and
    // OffsetHigh 1.
    DWORD     Offset;
    DWORD     OffsetHigh;
    HANDLE    hEvent;
} OVERLAPPED, *LPOVERLAPPED;

// The API has C linkage, as on Windows.
extern "C" {

// User interface
ATOM    WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
HICON   WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
int     WINAPI GetSystemMetrics(int nIndex);
// On Windows the window procedure already runs inside this call, for WM_CREATE among others, so it
// must not count on the caller having stored the returned handle yet.
HWND    WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                               int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                               HINSTANCE hInstance, LPVOID lpParam);
BOOL    WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL    WINAPI UpdateWindow(HWND hWnd);
HWND    WINAPI SetFocus(HWND hWnd);
BOOL    WINAPI DestroyWindow(HWND hWnd);
BOOL    WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Has three outcomes despite BOOL: 0 for WM_QUIT, -1 for an error, and otherwise a message. A loop
// that tests only for nonzero would carry on after an error.
BOOL    WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL    WINAPI TranslateMessage(const MSG* lpMsg);
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
BOOL    WINAPI WaitMessage(void);
// Queues the message and returns, while SendMessageA returns only after the window procedure has
// handled it.
BOOL    WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
void    WINAPI PostQuitMessage(int nExitCode);
HCURSOR WINAPI SetCursor(HCURSOR hCursor);
// Fills 256 bytes, one per virtual key, so the buffer must be that large. The high bit, 0x80,
// means the key is down.
BOOL    WINAPI GetKeyboardState(PBYTE lpKeyState);
int     WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
int     WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// GDI
HGDIOBJ  WINAPI GetStockObject(int i);
HANDLE   WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
int      WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
BOOL     WINAPI DeleteObject(HGDIOBJ ho);
HDC      WINAPI CreateCompatibleDC(HDC hdc);
// Returns the object that was selected before. Keep it and select it back before deleting the new
// object or the DC.
HGDIOBJ  WINAPI SelectObject(HDC hdc, HGDIOBJ h);
BOOL     WINAPI DeleteDC(HDC hdc);
BOOL     WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                           int ySrc, int wSrc, int hSrc, DWORD rop);
COLORREF WINAPI GetPixel(HDC hdc, int x, int y);
COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
int      WINAPI SetBkMode(HDC hdc, int mode);
BOOL     WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
BOOL     WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                            const INT* lpDx);
BOOL     WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl);

// Kernel
DWORD   WINAPI GetTickCount(void);
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
// Gives only a handle to the entry: LoadResource and then LockResource lead to the bytes, and
// SizeofResource gives their length, as the data carries no terminator.
HRSRC   WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID  WINAPI LockResource(HGLOBAL hResData);
DWORD   WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
HFILE   WINAPI _lopen(LPCSTR lpPathName, int iReadWrite);
// The return type is unsigned, so HFILE_ERROR comes back as 0xFFFFFFFF, and a test for less than
// zero never succeeds.
UINT    WINAPI _lread(HFILE hFile, LPVOID lpBuffer, UINT uBytes);
HFILE   WINAPI _lclose(HFILE hFile);
void    WINAPI OutputDebugStringA(LPCSTR lpOutputString);
int     WINAPI lstrlenA(LPCSTR lpString);
// A cbMultiByte of -1 converts up to and including the terminator; with an explicit length no
// terminator is added unless it is counted in. A cchWideChar of 0 asks for the size needed.
int     WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                                   LPWSTR lpWideCharStr, int cchWideChar);
void    WINAPI Sleep(DWORD dwMilliseconds);
HANDLE  WINAPI GetCurrentProcess(void);
DWORD   WINAPI GetCurrentProcessId(void);
HANDLE  WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
BOOL    WINAPI GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime,
                               LPFILETIME lpKernelTime, LPFILETIME lpUserTime);
// Counts mean nothing by themselves: subtract two readings and divide by QueryPerformanceFrequency
// to get seconds.
BOOL    WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
BOOL    WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);
// Read it directly after the call that failed, since a later call may replace the value.
DWORD   WINAPI GetLastError(void);
void    WINAPI SetLastError(DWORD dwErrCode);
void    WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
BOOL    WINAPI GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer);
HANDLE  WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                           LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                           DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Reaching the end of a file is a success with 0 bytes read, so a loop has to check the count as
// well as the result.
BOOL    WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                        LPOVERLAPPED lpOverlapped);
BOOL    WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                         LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
BOOL    WINAPI FlushFileBuffers(HANDLE hFile);
DWORD   WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL    WINAPI CloseHandle(HANDLE hObject);
BOOL    WINAPI LockFileEx(HANDLE hFile, DWORD dwFlags, DWORD dwReserved, DWORD nNumberOfBytesToLockLow,
                          DWORD nNumberOfBytesToLockHigh, LPOVERLAPPED lpOverlapped);
BOOL    WINAPI UnlockFileEx(HANDLE hFile, DWORD dwReserved, DWORD nNumberOfBytesToUnlockLow,
                            DWORD nNumberOfBytesToUnlockHigh, LPOVERLAPPED lpOverlapped);
BOOL    WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);
BOOL    WINAPI DeleteFileA(LPCSTR lpFileName);
BOOL    WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
DWORD   WINAPI GetFileAttributesA(LPCSTR lpFileName);
// Already delivers the first entry, so handle it before calling FindNextFileA. Failure is
// INVALID_HANDLE_VALUE, and the handle is closed with FindClose, not CloseHandle.
HANDLE  WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
BOOL    WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
BOOL    WINAPI FindClose(HANDLE hFindFile);
DWORD   WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                        LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
UINT    WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
BOOL    WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                          LPCSTR lpFileName);

// The game's entry point, called by the layer's main().
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);

}  // extern "C"
