/*
 * Creates objects by class id from a table of factories that other code registers.
 * CoCreateInstance looks the id up and hands the request to its factory, but only while at least
 * one CoInitialize is unmatched. One mutex guards both the count and the table.
 */
#include "platform/com/Com.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {
std::mutex g_Lock;
int g_InitCount = 0;
struct Registration {
    CLSID clsid;
    ComFactory factory;
};
// A function-local static, so it is constructed even when a static initialiser in another source
// file registers first.
std::vector<Registration>& Registry() {
    static std::vector<Registration> registry;
    return registry;
}
} // namespace

HRESULT IUnknown::QueryInterface(const IID&, void** object) {
    if (object) {
        *object = nullptr;
    }
    return E_NOINTERFACE;
}

// Comparing bytes is exact because the 16-byte struct has no padding.
bool operator==(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

HRESULT CoInitialize(void*) {
    std::lock_guard<std::mutex> lock(g_Lock);
    return ++g_InitCount == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    std::lock_guard<std::mutex> lock(g_Lock);
    if (g_InitCount > 0) {
        --g_InitCount;
    }
}

int CoInitializeCount() {
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_InitCount;
}

bool CoRegisterClassFactory(const CLSID& clsid, ComFactory factory) {
    std::lock_guard<std::mutex> lock(g_Lock);
    for (const Registration& r : Registry()) {
        if (r.clsid == clsid) {
            return false;
        }
    }
    Registry().push_back(Registration{clsid, factory});
    return true;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown*, DWORD, const IID& iid, void** object) {
    if (!object) {
        return E_INVALIDARG;
    }
    *object = nullptr;
    // Copied out under the lock and called after it is released, since a factory that creates
    // another object would otherwise block on the non-recursive mutex.
    ComFactory factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_Lock);
        if (g_InitCount == 0) {
            return CO_E_NOTINITIALIZED;
        }
        for (const Registration& r : Registry()) {
            if (r.clsid == clsid) {
                factory = r.factory;
            }
        }
    }
    if (!factory) {
        return REGDB_E_CLASSNOTREG;
    }
    return factory(iid, object);
}
