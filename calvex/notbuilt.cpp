// Exports whose work is not built yet. Each answers its failure value and
// says so in calvex_str and on stderr ("Не реализовано: <export>"), so that
// a host never takes one for a success.
#include <cstdint>

#include "calvex/exports.h"
#include "calvex/state.h"
#include "core/text/cstring.h"

// Defines exported functions that have a signature but do no work: one macro call turns into a
// whole function definition. The parameters are given as types without names, so arguments are
// accepted and ignored. Control goes straight to CalvexNotBuilt with the export's own name, made
// into a string by #name, and then to the fixed answer; kz_getWidth, for example, reports
// "kz_getWidth" and returns 0. Nothing is kept here between calls, so they need no order. Text
// answers are the literal "", a static string the caller may read but must neither change nor
// free.
#define CALVEX_NOT_BUILT(type, name, value, ...)                                                                       \
    CALVEX_API type name(__VA_ARGS__)                                                                                  \
    {                                                                                                                  \
        CalvexNotBuilt(#name);                                                                                         \
        return value;                                                                                                  \
    }
// The form for exports without a result, separate because a void function cannot return a value.
// The host gets nothing back from such a call, so the report made by CalvexNotBuilt is the one
// sign that nothing was done. The name comes first, with no type or value ahead of the parameter
// types: (kz_scilexer_find, HWND) becomes a void function taking one HWND.
#define CALVEX_NOT_BUILT_VOID(name, ...)                                                                               \
    CALVEX_API void name(__VA_ARGS__)                                                                                  \
    {                                                                                                                  \
        CalvexNotBuilt(#name);                                                                                         \
    }

using CText = const char*;

// Information window.
CALVEX_NOT_BUILT(void*, kz_showInfoWindow, nullptr, CText, int32_t, int32_t, int32_t, int32_t)

// Script editor.
CALVEX_NOT_BUILT(HWND, kz_scilexer_createeditor, nullptr, HWND)
CALVEX_NOT_BUILT_VOID(kz_scilexer_initialiseeditor, HWND)
CALVEX_NOT_BUILT_VOID(kz_scilexer_setstyle, HWND, int32_t, int32_t, int32_t, int32_t, CText)
CALVEX_NOT_BUILT(intptr_t, kz_scilexer_sendeditor, 0, HWND, uint32_t, uintptr_t, intptr_t)
CALVEX_NOT_BUILT(int32_t, kz_scilexer_editorcommand, 0, HWND, uint32_t, uintptr_t, intptr_t)
CALVEX_NOT_BUILT(int32_t, kz_scilexer_settext, 0, HWND, CText)
CALVEX_NOT_BUILT(int32_t, kz_scilexer_replace, 0, HWND, CText)
CALVEX_NOT_BUILT(CText, kz_scilexer_gettext, "", HWND)
CALVEX_NOT_BUILT(int32_t, kz_scilexer_notify, 0, HWND, void*)
CALVEX_NOT_BUILT(int32_t, kz_scilexer_keyfromnotify, 0, void*, void*)
CALVEX_NOT_BUILT(int32_t, kz_scilexer_keymodfromnotify, 0, void*, void*)
CALVEX_NOT_BUILT_VOID(kz_scilexer_find, HWND)
CALVEX_NOT_BUILT_VOID(kz_scilexer_continuefind, HWND)
CALVEX_NOT_BUILT_VOID(kz_scilexer_findreplace, HWND)
CALVEX_NOT_BUILT_VOID(kz_scilexer_continuefindreplace, HWND)
CALVEX_NOT_BUILT(int32_t, kz_scilexer_activateaclist, 0, HWND)
CALVEX_NOT_BUILT(int32_t, kz_scilexer_autocomplete, 0, HWND)
CALVEX_NOT_BUILT(CText, kz_scilexer_autocompletelist, "")
CALVEX_NOT_BUILT(CText, kz_scilexer_getlist, "", int32_t)
CALVEX_NOT_BUILT(CText, kz_scilexer_getexternal, "", int32_t, int32_t)
CALVEX_NOT_BUILT(int32_t, kz_scilexer_getexternalcount, 0)
CALVEX_NOT_BUILT(int32_t, kz_scilexer_keydown, 0, HWND, int32_t)

// Pictures.
CALVEX_NOT_BUILT(bool, kz_loadPicture, false, int32_t, CText, int32_t, int32_t)
CALVEX_NOT_BUILT_VOID(kz_setPicture, int32_t, int32_t, int32_t)
CALVEX_NOT_BUILT(int32_t, kz_setPictureNumber, 0, int32_t)
CALVEX_NOT_BUILT(int32_t, kz_getTotalWidth, 0)
CALVEX_NOT_BUILT(int32_t, kz_getTotalHeight, 0)
CALVEX_NOT_BUILT(int32_t, kz_getWidth, 0)
CALVEX_NOT_BUILT(int32_t, kz_getHeight, 0)
CALVEX_NOT_BUILT(int32_t, kz_getImageCount, 0)
CALVEX_NOT_BUILT(int32_t, kz_drawPictureInMem, 0, void*)
CALVEX_NOT_BUILT(bool, kz_savePicture, false, CText, int32_t)
CALVEX_NOT_BUILT(bool, kz_saveImageSet, false, CText)
