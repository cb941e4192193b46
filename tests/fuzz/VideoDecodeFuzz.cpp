// Bytes as a video file: the filter graph's source reads them from memory, the graph
// connects a renderer that copies every frame, and everything is decoded.
#include "platform/com/Com.h"
#include "platform/dshow/DShowTestHooks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const CLSID kCopierId = {0x11, 0x22, 0x33, {1, 2, 3, 4, 5, 6, 7, 8}};

// Copies each sample into a frame buffer of the connected size, as the video texture does.
class Copier : public CBaseVideoRenderer {
public:
    Copier() : CBaseVideoRenderer(kCopierId, nullptr, nullptr, nullptr) {}
    HRESULT CheckMediaType(const CMediaType* type) override {
        // Both must match: SetMediaType reads the format block as a VIDEOINFOHEADER and sizes the
        // frame for three bytes a pixel.
        return *type->Subtype() == MEDIASUBTYPE_RGB24 && *type->FormatType() == FORMAT_VideoInfo ? S_OK : E_FAIL;
    }
    HRESULT SetMediaType(const CMediaType* type) override {
        // A block shorter than the header is refused here, so the copy below cannot read past its
        // end.
        if (type->FormatLength() < sizeof(VIDEOINFOHEADER)) return E_FAIL;
        VIDEOINFOHEADER info;
        std::memcpy(&info, type->Format(), sizeof info);
        // Rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes, rounded up to
        // 16.
        const size_t pitch = (size_t(info.bmiHeader.biWidth) * 3 + 3) & ~size_t(3);
        // A negative height marks a top-down picture, so only its magnitude counts towards the
        // size.
        m_Frame.assign(pitch * size_t(info.bmiHeader.biHeight < 0 ? -info.bmiHeader.biHeight : info.bmiHeader.biHeight),
                       0);
        return S_OK;
    }
    HRESULT DoRenderSample(IMediaSample* sample) override {
        BYTE* data = nullptr;
        if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
        // The smaller of the two lengths bounds the copy, so a sample longer than the frame is cut
        // and a shorter one leaves the old bytes behind it.
        const size_t n = std::min(m_Frame.size(), size_t(sample->GetActualDataLength()));
        std::memcpy(m_Frame.data(), data, n);
        return S_OK;
    }

private:
    std::vector<uint8_t> m_Frame;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static's initialiser runs on the first input only; later inputs reuse the same COM
    // set-up and registered classes.
    static bool started = [] {
        CoInitialize(nullptr);
        DirectShowRegisterClasses();
        return true;
    }();
    (void)started;
    IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph)))) {
        return 0;
    }
    auto* copier = new Copier();
    graph->AddFilter(copier, u"COPIER");
    copier->Release();
    IBaseFilter* source = nullptr;
    if (SUCCEEDED(DirectShowAddMemorySource(graph, data, size, u"Source", &source)) && source) {
        IPin* pin = nullptr;
        if (SUCCEEDED(source->FindPin(u"Output", &pin)) && pin) {
            // The result is ignored, so the decode steps below run even when the bytes gave no
            // connection.
            graph->Render(pin);
            pin->Release();
        }
        source->Release();
        DirectShowDecodeSteps(graph, 300);
    }
    graph->Release();
    return 0;
}
