/*
 * Paints the help card straight onto the back buffer, over whatever frame is there, and leaves
 * putting it on the screen to the caller. DrawHelpCard first turns the current key bindings and
 * settings into a table of rows, then takes a device context, draws the bevelled panel, and goes
 * down the rows. The small helpers all draw through that one context and share its colours and
 * background mode. Widths are counted at 8 pixels a character, so the layout holds for a font of
 * that width.
 */
#include "render/help_card.h"

#include <stdio.h>
#include <string.h>

#include "display/display.h"
#include "game/game.h"
#include "game/help.h"
#include "game/keyboard.h"
#include "game/replay.h"
#include "game/settings.h"
#include "game/sound.h"

// Over the well and wide enough for a key, what it does, the keypad and the pad.
const RECT g_rcHelpCard = {40, 48, 520, 414};
// "watch this game / the best" is 26 characters, so it runs from 184 through the keypad column to
// 184 + 208 = 392, just where the pad column begins. A row with text that long must leave its
// keypad text empty.
const int  g_nHelpKeysX = 56, g_nHelpDoesX = 184, g_nHelpKeypadX = 320, g_nHelpPadX = 392;
const int  g_nHelpTitleY = 60, g_nHelpFirstRowY = 88, g_nHelpRowStep = 22;
const int  g_nHelpRuleY = 358, g_nHelpCloseY = 384;

// The art's colours, so the card reads as one of its panels and its keys as its keycaps.
static const COLORREF s_crFace = RGB(32, 36, 76), s_crHi = RGB(96, 104, 160), s_crLight = RGB(64, 72, 124);
static const COLORREF s_crDark = RGB(20, 22, 50), s_crDeep = RGB(12, 13, 32), s_crOutline = RGB(4, 4, 12);
static const COLORREF s_crCap = RGB(72, 80, 134), s_crCapLight = RGB(120, 130, 190), s_crCapDark = RGB(38, 42, 84);
static const COLORREF s_crCapText = RGB(236, 240, 255), s_crLabel = RGB(176, 190, 236);
static const COLORREF s_crText = RGB(214, 222, 248), s_crYellow = RGB(255, 255, 0);

// With ETO_OPAQUE and no characters, ExtTextOutA only fills the rectangle with the background
// colour, so no brush has to be made or freed. Right and bottom are exclusive, and the context
// keeps cr as its background colour afterwards.
static void FillBox(HDC hdc, int l, int t, int r, int b, COLORREF cr)
{
    RECT rc = {l, t, r, b};
    SetBkColor(hdc, cr);
    ExtTextOutA(hdc, l, t, ETO_OPAQUE, &rc, "", 0, NULL);
}

// One ring d pixels outside rc: its top and left in one colour, its bottom and right in another.
static void Ring(HDC hdc, const RECT& rc, int d, COLORREF crTopLeft, COLORREF crBottomRight)
{
    // The top and left strips take the top-right and bottom-left corner pixels; the other two
    // start one pixel in, so no pixel is painted in both colours.
    FillBox(hdc, rc.left - d, rc.top - d, rc.right + d, rc.top - d + 1, crTopLeft);
    FillBox(hdc, rc.left - d, rc.top - d, rc.left - d + 1, rc.bottom + d, crTopLeft);
    FillBox(hdc, rc.left - d + 1, rc.bottom + d - 1, rc.right + d, rc.bottom + d, crBottomRight);
    FillBox(hdc, rc.right + d - 1, rc.top - d + 1, rc.right + d, rc.bottom + d, crBottomRight);
}

static void Text(HDC hdc, int x, int y, const char* szText, COLORREF cr)
{
    SetTextColor(hdc, cr);
    TextOutA(hdc, x, y, szText, lstrlenA(szText));
}

// A key as the art draws its keycaps; the x just past it.
static int Keycap(HDC hdc, int x, int y, int nKey)
{
    char szName[16];
    // A key without a name still gets a cap, so the row doesn't look unbound.
    if (!KeyName(nKey, szName, sizeof(szName)))
        snprintf(szName, sizeof(szName), "?");
    // For "F1" at x = 56 the face spans 57 to 79, its ring 56 to 80, the text starts at 60 and 84
    // is returned: a gap of 4 before the next cap.
    int nWidth = 8 * lstrlenA(szName);
    RECT rcCap = {x + 1, y - 1, x + nWidth + 7, y + 17};
    FillBox(hdc, rcCap.left, rcCap.top, rcCap.right, rcCap.bottom, s_crCap);
    Ring(hdc, rcCap, 1, s_crCapLight, s_crCapDark);
    Text(hdc, x + 4, y, szName, s_crCapText);
    return x + nWidth + 12;
}

// The pad's controls send keys; a control counts for the row whose key it sends.
static void PadFor(const int* anKeys, int nKeys, char* szPad, size_t cchPad)
{
    struct PADCONTROL {
        int         nKey;
        const char* szName;
    };
    // The four arrows share one name, so a row with both Left and Right finds it twice and must
    // list it once.
    static const PADCONTROL s_aPad[] = {
        {VK_LEFT, "d-pad, stick"}, {VK_RIGHT, "d-pad, stick"}, {VK_UP, "d-pad, stick"}, {VK_DOWN, "d-pad, stick"},
        {VK_SPACE, "A"}, {'A', "B"}, {'R', "Start"}, {VK_ESCAPE, "Back"}, {VK_PAUSE, "Y"},
    };
    szPad[0] = '\0';
    for (size_t i = 0; i < sizeof(s_aPad) / sizeof(s_aPad[0]); i++) {
        BOOL bSent = FALSE;
        for (int k = 0; k < nKeys; k++)
            bSent = bSent || anKeys[k] == s_aPad[i].nKey;
        // This is a substring test: a name contained in one already listed is skipped. "B" has to
        // stay ahead of "Back" in the table, or a row with both would lose it.
        if (!bSent || strstr(szPad, s_aPad[i].szName))
            continue;
        size_t n = strlen(szPad);
        snprintf(szPad + n, cchPad - n, "%s%s", n ? ", " : "", s_aPad[i].szName);
    }
}

void DrawHelpCard()
{
    struct HELPROW {
        int         anKeys[2];
        int         nKeys;
        const char* szDoes;
        const char* szKeypad;
        const char* szNow;   // what M and J/K have set, beside what they do
    };
    char szSound[16], szDelay[24];
    snprintf(szSound, sizeof(szSound), "now %s", g_bSoundOn ? "on" : "off");
    snprintf(szDelay, sizeof(szDelay), "now %d ms", g_nMoveDelay);
    // Keys that pass are packed to the front, so the count alone says how many caps to draw and
    // the zeros left over are not drawn.
    int anHelp[2] = {0, 0}, nHelp = 0;
    if (IsHelpKey(VK_F1))
        anHelp[nHelp++] = VK_F1;
    if (IsHelpKey('H'))
        anHelp[nHelp++] = 'H';
    int anWatch[2] = {0, 0}, nWatch = 0;
    if (WatchKeyFree(g_nWatchKey))
        anWatch[nWatch++] = g_nWatchKey;
    if (WatchKeyFree(g_nWatchBestKey))
        anWatch[nWatch++] = g_nWatchBestKey;
    // The rows keep pointers to szSound and szDelay, so both are filled before this. VK_PAUSE is
    // listed beside the bound pause key, which also brings the pad's Y into that row.
    const HELPROW aRows[] = {
        {{g_anKeys[KEY_LEFT], g_anKeys[KEY_RIGHT]}, 2, "move", "4 6", ""},
        {{g_anKeys[KEY_UP], 0}, 1, "push up", "8", ""},
        {{g_anKeys[KEY_TURN], 0}, 1, "turn", "", ""},
        {{g_anKeys[KEY_TURNBACK], 0}, 1, "turn back", "", ""},
        {{g_anKeys[KEY_NEWGAME], 0}, 1, "new game", "", ""},
        {{g_anKeys[KEY_QUIT], 0}, 1, "quit", "", ""},
        {{g_anKeys[KEY_PAUSE], VK_PAUSE}, 2, "pause", "", ""},
        {{g_anKeys[KEY_SOUND], 0}, 1, "sound off/on", "", szSound},
        {{g_anKeys[KEY_SLOWER], 0}, 1, "slower repeat", "", szDelay},
        {{g_anKeys[KEY_FASTER], 0}, 1, "faster repeat", "", ""},
        {{anHelp[0], anHelp[1]}, nHelp, "this help", "", ""},
        {{anWatch[0], anWatch[1]}, nWatch, "watch this game / the best", "", ""},
    };

    HDC hdc;
    if (g_pDDSBackBuffer->GetDC(&hdc) != DD_OK)
        return;
    const RECT& rc = g_rcHelpCard;
    // Inset by 3 so that the three rings, drawn outwards, end exactly on the card's edge: 43 - 3 =
    // 40 on the left, 517 + 3 = 520 on the right.
    RECT rcInner = {rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3};
    FillBox(hdc, rcInner.left, rcInner.top, rcInner.right, rcInner.bottom, s_crFace);
    Ring(hdc, rcInner, 1, s_crLight, s_crDark);
    Ring(hdc, rcInner, 2, s_crHi, s_crDeep);
    Ring(hdc, rcInner, 3, s_crOutline, s_crOutline);

    // FillBox keeps changing the background colour; in opaque mode each text would bring a box of
    // the last one used. The fills themselves work in either mode.
    SetBkMode(hdc, TRANSPARENT);
    Text(hdc, g_nHelpKeysX, g_nHelpTitleY, "HELP", s_crLabel);
    Text(hdc, g_nHelpKeypadX, g_nHelpTitleY, "KEYPAD", s_crLabel);
    Text(hdc, g_nHelpPadX, g_nHelpTitleY, "PAD", s_crLabel);
    for (size_t i = 0; i < sizeof(aRows) / sizeof(aRows[0]); i++) {
        const HELPROW& row = aRows[i];
        const int y = g_nHelpFirstRowY + (int)i * g_nHelpRowStep;
        int x = g_nHelpKeysX;
        for (int k = 0; k < row.nKeys; k++)
            x = Keycap(hdc, x, y, row.anKeys[k]);
        Text(hdc, g_nHelpDoesX, y, row.szDoes, s_crText);
        // Two characters past the description: after "sound off/on" that is 184 + 8 * 14 = 296, so
        // "now off" reaches 352, across the keypad column. Rows with such a note have no keypad
        // text.
        Text(hdc, g_nHelpDoesX + 8 * (lstrlenA(row.szDoes) + 2), y, row.szNow, s_crYellow);
        Text(hdc, g_nHelpKeypadX, y, row.szKeypad, s_crText);
        char szPad[48];
        PadFor(row.anKeys, row.nKeys, szPad, sizeof(szPad));
        Text(hdc, g_nHelpPadX, y, szPad, s_crText);
    }
    Text(hdc, g_nHelpKeysX, g_nHelpRuleY, "Hold a key for a moment rather than tap it.", s_crText);
    Text(hdc, g_nHelpKeysX, g_nHelpCloseY, "Any key: back to the game", s_crYellow);
    g_pDDSBackBuffer->ReleaseDC(hdc);
}
