#pragma once

#include <QtGlobal>

// Status codes and call kinds of the cell's automation interface. The host
// drives the cells by member number and checks these codes the way an
// automation client checks the result of IDispatch::Invoke.
namespace molvex {

using HRESULT = qint32;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
inline constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = HRESULT(0x80040111u);
inline constexpr HRESULT SELFREG_E_TYPELIB = HRESULT(0x80040200u);
inline constexpr HRESULT SELFREG_E_CLASS = HRESULT(0x80040201u);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = HRESULT(0x80020003u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = HRESULT(0x80020005u);
inline constexpr HRESULT DISP_E_OVERFLOW = HRESULT(0x8002000Au);
inline constexpr HRESULT DISP_E_BADINDEX = HRESULT(0x8002000Bu);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = HRESULT(0x8002000Eu);
// Control error 394: the property cannot be read (a write-only member).
inline constexpr HRESULT CTL_E_GETNOTSUPPORTED = HRESULT(0x800A018Au);

// How a member is called; a property get may also come as a method call, as
// automation clients do.
enum InvokeKind {
    DISPATCH_METHOD = 0x1,
    DISPATCH_PROPERTYGET = 0x2,
    DISPATCH_PROPERTYPUT = 0x4,
};

inline constexpr int DISPID_UNKNOWN = -1;

// Members of the dispatch interface _DToothButton, by number.
enum ToothButtonDispId {
    DISPID_ExamMode = 1,
    DISPID_ExamIndex = 2,
    DISPID_Enabled = 3,
    DISPID_PlaqueData = 4,
    DISPID_ToothIndex = 5,
    DISPID_FocusItem = 6,
    DISPID_Root = 7,
    DISPID_SetPlaqueFace = 8,
    DISPID_Data = 9,
    DISPID_UsePosition = 10,
    DISPID_ValueColor = 11,
    DISPID_GradationPart = 12,
    DISPID_Brightness = 13,
    DISPID_CompData = 14,
    DISPID_CompValueColor = 15,
    DISPID_PlaqueUnTreat = 16,
    DISPID_SystemType = 17,
    DISPID_Refresh = -550,
};

// Events of _DToothButtonEvents, listed in the interface's order: a host that
// numbers its handlers by position relies on it.
enum ToothButtonEventDispId {
    DISPID_MouseDown = -605,
    DISPID_ClickData = 1,
    DISPID_MouseMove = -606,
    DISPID_MouseUp = -607,
};

} // namespace molvex
