#pragma once
// The component runtime: start-up and shut-down counts, and creation of the few
// objects the stand-ins provide, by class id, through factories they register.

#include "platform/win32/Win32Types.h"

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID CLSID;
typedef GUID IID;
bool operator==(const GUID& a, const GUID& b);

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);

typedef uint32_t ULONG;

// The reference-counted base of every object that the stand-ins hand out (through
// CoCreateInstance or their own creation calls). An object that offers further
// interfaces answers QueryInterface; the default offers none.
class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& iid, void** object);
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// How many CoInitialize calls are not yet matched by CoUninitialize.
int CoInitializeCount();

using ComFactory = HRESULT (*)(const IID& iid, void** object);
// Registers the factory of a class id (a stand-in does this once); false when already taken.
bool CoRegisterClassFactory(const CLSID& clsid, ComFactory factory);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** object);
