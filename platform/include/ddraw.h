// plomek's own stand-in for DirectDraw of DirectX 6: the objects and calls the game uses.
// Interfaces are abstract structs with reference counting; the last Release frees the object.
// Structures keep the sizes the game passes in dwSize (checked below); fields the game never
// touches are reserved.
#pragma once

#include <windows.h>

#define STDMETHODCALLTYPE
// Together with PURE these make pure virtual declarations: STDMETHOD(IsLost)() PURE becomes
// virtual HRESULT IsLost() = 0. STDMETHOD_ takes the return type first, for methods that do not
// return an HRESULT.
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define PURE = 0

// The virtual destructor lets an implementation delete itself through any base pointer. It also
// adds to the virtual table, so these objects cannot be mixed with those of the system's own
// DirectDraw.
struct IUnknown {
    STDMETHOD(QueryInterface)(REFIID riid, LPVOID FAR* ppvObj) PURE;
    STDMETHOD_(ULONG, AddRef)() PURE;
    STDMETHOD_(ULONG, Release)() PURE;
    virtual ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

struct IDirectDraw;
struct IDirectDraw4;
struct IDirectDrawSurface4;
struct IDirectDrawPalette;
struct IDirectDrawClipper;
typedef IDirectDraw*         LPDIRECTDRAW;
typedef IDirectDraw4*        LPDIRECTDRAW4;
typedef IDirectDrawSurface4* LPDIRECTDRAWSURFACE4;
typedef IDirectDrawPalette*  LPDIRECTDRAWPALETTE;
typedef IDirectDrawClipper*  LPDIRECTDRAWCLIPPER;

// Only declared here: one source file must define each with C linkage, or the link fails.
extern "C" const GUID IID_IDirectDraw;
extern "C" const GUID IID_IDirectDraw4;
extern "C" const GUID IID_IDirectDrawSurface4;

// Results
#define DD_OK                     ((HRESULT)0)
#define DDERR_GENERIC             E_FAIL
#define DDERR_INVALIDPARAMS       E_INVALIDARG
#define DDERR_OUTOFMEMORY         E_OUTOFMEMORY
// The top bit is set, so the cast to a 32-bit HRESULT gives a negative number, and that is what
// FAILED looks at.
#define DDERR_INVALIDOBJECT       ((HRESULT)0x88760082L)
#define DDERR_INVALIDRECT         ((HRESULT)0x88760096L)
#define DDERR_INVALIDMODE         ((HRESULT)0x88760078L)
#define DDERR_INVALIDCAPS         ((HRESULT)0x88760064L)
#define DDERR_NOEXCLUSIVEMODE     ((HRESULT)0x887600E1L)
#define DDERR_NOTFOUND            ((HRESULT)0x887600FFL)
#define DDERR_NOTLOCKED           ((HRESULT)0x88760248L)
#define DDERR_SURFACEBUSY         ((HRESULT)0x887601B8L)
#define DDERR_SURFACELOST         ((HRESULT)0x887601C2L)
#define DDERR_UNSUPPORTED         ((HRESULT)0x80004001L)
#define DDERR_WASSTILLDRAWING     ((HRESULT)0x8876021CL)
#define DDERR_WRONGMODE           ((HRESULT)0x8876024BL)
#define DDERR_DCALREADYCREATED    ((HRESULT)0x8876026CL)
#define DDERR_NODC                ((HRESULT)0x8876024FL)

// Cooperative levels
#define DDSCL_FULLSCREEN          0x00000001L
#define DDSCL_NORMAL              0x00000008L
#define DDSCL_EXCLUSIVE           0x00000010L

// Surface description flags
#define DDSD_CAPS                 0x00000001L
// Each bit vouches for one part of DDSURFACEDESC2: dwFlags of 0x7 says that caps, height and width
// are filled in, and nothing else may be relied on.
#define DDSD_HEIGHT               0x00000002L
#define DDSD_WIDTH                0x00000004L
#define DDSD_PITCH                0x00000008L
#define DDSD_BACKBUFFERCOUNT      0x00000020L
#define DDSD_LPSURFACE            0x00000800L
#define DDSD_PIXELFORMAT          0x00001000L
#define DDSD_REFRESHRATE          0x00040000L

// Surface capabilities
#define DDSCAPS_BACKBUFFER        0x00000004L
// Capabilities are combined: a primary surface with a flip chain is 0x200 | 0x10 | 0x8 = 0x218.
#define DDSCAPS_COMPLEX           0x00000008L
#define DDSCAPS_FLIP              0x00000010L
#define DDSCAPS_FRONTBUFFER       0x00000020L
#define DDSCAPS_OFFSCREENPLAIN    0x00000040L
#define DDSCAPS_PRIMARYSURFACE    0x00000200L
#define DDSCAPS_SYSTEMMEMORY      0x00000800L
#define DDSCAPS_VIDEOMEMORY       0x00004000L

// Pixel formats
#define DDPF_PALETTEINDEXED8      0x00000020L
#define DDPF_RGB                  0x00000040L

// Palettes
#define DDPCAPS_8BIT              0x00000004L
#define DDPCAPS_ALLOW256          0x00000040L

// Blits, flips, locks, colour keys
#define DDBLT_WAIT                0x01000000L
// The wait flags of Flip and Lock share the value 1, but Blt's is another bit, so each belongs
// only with its own call.
#define DDFLIP_WAIT               0x00000001L
#define DDLOCK_WAIT               0x00000001L
#define DDCKEY_SRCBLT             0x00000008L

typedef struct _DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
} DDSCAPS2, FAR* LPDDSCAPS2;

typedef struct _DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
} DDPIXELFORMAT, FAR* LPDDPIXELFORMAT;

typedef struct _DDCOLORKEY {
    // The key is a range with both ends included; equal values name a single colour, which on an
    // 8-bit surface is a palette index.
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
} DDCOLORKEY, FAR* LPDDCOLORKEY;

#pragma pack(push, 4)
// Packing to 4 bytes puts lpSurface at offset 36, straight after the reserved words. With 64-bit
// pointers and natural alignment it would move to 40 and the size would grow from 124 to 128,
// failing the assertion below.
typedef struct _DDSURFACEDESC2 {
    DWORD         dwSize;
    DWORD         dwFlags;
    DWORD         dwHeight;
    DWORD         dwWidth;
    // Bytes from one row to the next, which may be more than the width: row y starts y * lPitch
    // bytes after lpSurface.
    LONG          lPitch;
    DWORD         dwBackBufferCount;
    DWORD         dwRefreshRate;
    DWORD         dwReserved1[2];
    LPVOID        lpSurface;
    DDCOLORKEY    ddckReserved[4];
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2      ddsCaps;
} DDSURFACEDESC2, FAR* LPDDSURFACEDESC2;
#pragma pack(pop)
static_assert(sizeof(DDSURFACEDESC2) == 116 + sizeof(LPVOID), "DDSURFACEDESC2 is 124 bytes with 64-bit pointers");

typedef struct _DDBLTFX {
    // 4 bytes here and 24 * 4 = 96 reserved make the 100 asserted below.
    DWORD dwSize;
    DWORD dwReserved[24];
} DDBLTFX, FAR* LPDDBLTFX;
static_assert(sizeof(DDBLTFX) == 100, "DDBLTFX is 100 bytes");

extern "C" HRESULT WINAPI DirectDrawCreate(GUID FAR* lpGUID, LPDIRECTDRAW FAR* lplpDD, IUnknown FAR* pUnkOuter);

// The DirectDraw object as DirectDrawCreate gives it: only good for asking for IDirectDraw4.
struct IDirectDraw : public IUnknown {
};

struct IDirectDraw4 : public IUnknown {
    STDMETHOD(CreateClipper)(DWORD dwFlags, LPDIRECTDRAWCLIPPER FAR* lplpDDClipper, IUnknown FAR* pUnkOuter) PURE;
    STDMETHOD(CreatePalette)(DWORD dwFlags, LPPALETTEENTRY lpDDColorArray, LPDIRECTDRAWPALETTE FAR* lplpDDPalette,
                             IUnknown FAR* pUnkOuter) PURE;
    STDMETHOD(CreateSurface)(LPDDSURFACEDESC2 lpDDSurfaceDesc2, LPDIRECTDRAWSURFACE4 FAR* lplpDDSurface,
                             IUnknown FAR* pUnkOuter) PURE;
    STDMETHOD(GetDisplayMode)(LPDDSURFACEDESC2 lpDDSurfaceDesc2) PURE;
    STDMETHOD(RestoreDisplayMode)() PURE;
    // DirectDraw wants this before SetDisplayMode and CreateSurface, since the level decides what
    // the program may do with the display.
    STDMETHOD(SetCooperativeLevel)(HWND hWnd, DWORD dwFlags) PURE;
    STDMETHOD(SetDisplayMode)(DWORD dwWidth, DWORD dwHeight, DWORD dwBPP, DWORD dwRefreshRate, DWORD dwFlags) PURE;
};

// Calls come in pairs: Lock with Unlock, GetDC with ReleaseDC. The pointer or device context
// obtained is good only until the closing call. Once a surface is lost, Restore gives its memory
// back but not its picture, which has to be drawn again.
struct IDirectDrawSurface4 : public IUnknown {
    STDMETHOD(Blt)(LPRECT lpDestRect, LPDIRECTDRAWSURFACE4 lpDDSrcSurface, LPRECT lpSrcRect, DWORD dwFlags,
                   LPDDBLTFX lpDDBltFx) PURE;
    STDMETHOD(Flip)(LPDIRECTDRAWSURFACE4 lpDDSurfaceTargetOverride, DWORD dwFlags) PURE;
    // By the COM rule the surface handed out carries its own reference, which the caller releases.
    STDMETHOD(GetAttachedSurface)(LPDDSCAPS2 lpDDSCaps, LPDIRECTDRAWSURFACE4 FAR* lplpDDAttachedSurface) PURE;
    STDMETHOD(GetDC)(HDC FAR* lphDC) PURE;
    STDMETHOD(GetSurfaceDesc)(LPDDSURFACEDESC2 lpDDSurfaceDesc) PURE;
    STDMETHOD(IsLost)() PURE;
    STDMETHOD(Lock)(LPRECT lpDestRect, LPDDSURFACEDESC2 lpDDSurfaceDesc, DWORD dwFlags, HANDLE hEvent) PURE;
    STDMETHOD(ReleaseDC)(HDC hDC) PURE;
    STDMETHOD(Restore)() PURE;
    STDMETHOD(SetClipper)(LPDIRECTDRAWCLIPPER lpDDClipper) PURE;
    STDMETHOD(SetColorKey)(DWORD dwFlags, LPDDCOLORKEY lpDDColorKey) PURE;
    STDMETHOD(SetPalette)(LPDIRECTDRAWPALETTE lpDDPalette) PURE;
    STDMETHOD(Unlock)(LPRECT lpRect) PURE;
};

struct IDirectDrawPalette : public IUnknown {
    STDMETHOD(GetEntries)(DWORD dwFlags, DWORD dwBase, DWORD dwNumEntries, LPPALETTEENTRY lpEntries) PURE;
    // lpEntries points at the first entry to copy, not at entry 0 of a whole palette: start 10 and
    // count 3 read lpEntries[0] to [2] into entries 10 to 12.
    STDMETHOD(SetEntries)(DWORD dwFlags, DWORD dwStartingEntry, DWORD dwCount, LPPALETTEENTRY lpEntries) PURE;
};

struct IDirectDrawClipper : public IUnknown {
    STDMETHOD(SetHWnd)(DWORD dwFlags, HWND hWnd) PURE;
};
