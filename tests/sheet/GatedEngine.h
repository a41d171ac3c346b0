#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "ForwardingEngine.h"
#include "GnmWorkbookEngine.h"
#include "WorkerGate.h"

namespace krv {

// A gate in front of some calls of the Gnumeric engine (after an Open, before a Render or
// a Close), which also notes the threads that freed an open workbook and the engine's end.
struct TEngineGate : test::TGate {
    std::vector<std::thread::id> freedOn;
    std::atomic<bool> ended{false};
};

class TGatedEngine : public TForwardingEngine {
public:
    explicit TGatedEngine(std::shared_ptr<TEngineGate> gate,
                          std::unique_ptr<WorkbookEngine> inner = MakeGnmWorkbookEngine())
        : TForwardingEngine(*inner), fGate(std::move(gate)), fInner(std::move(inner)) {}
    ~TGatedEngine() override { fGate->ended = true; }
    void Open(const std::vector<uint8_t>& b) override {
        TForwardingEngine::Open(b);
        fGate->Pass(test::TGate::gOpen);
    }
    void Render(const TCellRange& r, const TPixelTarget& t) override {
        fGate->Pass(test::TGate::gRender);
        TForwardingEngine::Render(r, t);
    }
    void Close() override {
        if (!IsOpen()) return;
        fGate->Pass(test::TGate::gClose);
        fGate->freedOn.push_back(std::this_thread::get_id());
        TForwardingEngine::Close();
    }

private:
    std::shared_ptr<TEngineGate> fGate;
    std::unique_ptr<WorkbookEngine> fInner;
};

}  // namespace krv
