#pragma once

#include <memory>

namespace krv {

class TKRVComm;

// Scope around many evaluations of one client on this thread (a screen's refresh): the
// thread switches into the evaluation locale once here instead of around every
// evaluation, and marks itself so that evaluations make no call for it at all (nothing
// inside the batch may switch the thread's locale). Evaluations outside any batch switch
// by themselves; the scope only saves work. It keeps the locale alive even if the client's state is
// replaced meanwhile (evaluations of a new state then switch by themselves again).
class TEvalBatch {
public:
    explicit TEvalBatch(const TKRVComm& comm);
    ~TEvalBatch();
    TEvalBatch(const TEvalBatch&) = delete;
    TEvalBatch& operator=(const TEvalBatch&) = delete;

private:
    std::shared_ptr<void> fLocale;
    void* fPrev = nullptr;      // the thread's locale before, restored at the end
    void* fPrevMark = nullptr;  // the batch mark before (an enclosing batch's)
};

}  // namespace krv
