// Classes of the object model: the per-thread initialisation, class ids
// from ProgIDs kept in the registry's HKEY_CLASSES_ROOT, and creation of
// objects through class factories.
//
// A class is found by its CLSID: first among the class objects the process
// registered (CoRegisterClassObject), then as an in-process server named
// by HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32, a shared library that
// exports DllGetClassObject (loaded once, kept for the process's life).
#pragma once

#include <string>

#include "platform/ole/oleauto.h"

#define COINIT_APARTMENTTHREADED 0x2u
#define REGCLS_MULTIPLEUSE 1u

// Counts per thread; S_FALSE when the thread was initialised already.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD flags);
void CoUninitialize();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" both ways; CO_E_CLASSSTRING for
// a malformed text.
HRESULT CLSIDFromString(const WCHAR* text, CLSID* clsid);
bool GuidFromText(const char* text, GUID* guid);
std::string GuidToText(const GUID& guid);

// The CLSID registered for a ProgID (HKEY_CLASSES_ROOT\ProgID\CLSID's
// default value); CO_E_CLASSSTRING when there is none.
HRESULT CLSIDFromProgID(const WCHAR* progId, CLSID* clsid);

// Writes the ProgID's CLSID key and the class's ProgID key under
// HKEY_CLASSES_ROOT (and InprocServer32 when a library path is given).
HRESULT RegisterProgID(const char* progId, const CLSID& clsid, const char* inprocServer = nullptr);
HRESULT UnregisterProgID(const char* progId);

// Class objects of this process, served to CoCreateInstance for the class
// contexts given (CLSCTX_*); the registration holds a reference.
HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* factory, DWORD clsctx, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

// REGDB_E_CLASSNOTREG when no class object serves the CLSID in the
// context; CLASS_E_NOAGGREGATION is the factory's to answer.
HRESULT CoGetClassObject(const CLSID& clsid, DWORD clsctx, void* reserved, REFIID iid, void** object);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD clsctx, REFIID iid, void** object);
