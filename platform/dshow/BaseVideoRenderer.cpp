// The video renderer base: reference counting, its one input pin, the connection
// (the subclass checks and takes the media type) and the hand-over of samples.
#include "platform/dshow/DShowInternal.h"

class CBaseVideoRenderer::InputPin : public IPin {
public:
    explicit InputPin(CBaseVideoRenderer* owner) : m_Owner(owner) {}
    // The pin keeps no count of its own: its references are the filter's, so a held pin keeps the
    // whole filter alive and releasing it can delete both.
    ULONG AddRef() override { return m_Owner->AddRef(); }
    ULONG Release() override { return m_Owner->Release(); }
    HRESULT IsConnected() override { return m_Owner->IsConnected() ? S_OK : S_FALSE; }

private:
    CBaseVideoRenderer* m_Owner;
};

CBaseVideoRenderer::CBaseVideoRenderer(const CLSID& clsid, const WCHAR*, IUnknown*, HRESULT* result)
    : m_ClassId(clsid), m_Pin(new InputPin(this)) {
    if (result) *result = S_OK;
}

CBaseVideoRenderer::~CBaseVideoRenderer() { delete m_Pin; }

HRESULT CBaseVideoRenderer::QueryInterface(const IID& iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IBaseFilter) {
        *object = static_cast<IBaseFilter*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CBaseVideoRenderer::AddRef() { return ++m_Refs; }

ULONG CBaseVideoRenderer::Release() {
    // The count is copied because the members are gone once delete has run.
    const ULONG left = --m_Refs;
    if (left == 0) delete this;
    return left;
}

HRESULT CBaseVideoRenderer::FindPin(const WCHAR* id, IPin** pin) {
    if (!pin) return E_POINTER;
    *pin = nullptr;
    if (!WideEquals(id, u"In")) return VFW_E_NOT_FOUND;
    *pin = m_Pin;
    // A reference on the filter stands for the pin handed out, as the pin's Release gives it back
    // to the same count.
    AddRef();
    return S_OK;
}

HRESULT CBaseVideoRenderer::Connect(const CMediaType* type) {
    // Cleared first, so that a type refused by either step leaves the renderer unconnected and
    // Receive returns VFW_E_NOT_CONNECTED, even after an earlier success.
    m_Connected = false;
    HRESULT hr = CheckMediaType(type);
    if (FAILED(hr)) return hr;
    hr = SetMediaType(type);
    if (FAILED(hr)) return hr;
    m_Connected = true;
    return S_OK;
}

HRESULT CBaseVideoRenderer::Receive(IMediaSample* sample) {
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    return DoRenderSample(sample);
}
