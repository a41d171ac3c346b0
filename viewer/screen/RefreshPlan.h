#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DrawObject.h"
#include "KRVComm.h"

namespace krv {

// What one refresh of a loaded screen evaluates, object by object, each in the order
// texts, line, brush, display and text alternates, level fill: one flat list of steps,
// built once after registration. A refresh then reads this list front to back instead of
// every object's attribute lists, and touches an object only where a result lands: its
// live texts (written only when they change) and an active index when it changed (the
// plan keeps the last ones).
//
// The steps point into the objects: the plan is valid only for the item list it was built
// on, unchanged (Matches tells), and must be cleared before those objects go.
class TRefreshPlan {
public:
    using TItems = std::vector<std::unique_ptr<TJDrawObject1>>;

    void Build(TItems& items);
    void Clear();
    bool Matches(const TItems& items) const {
        return fBuilt && fItems == items.data() && fCount == items.size();
    }
    // One refresh of every object of the item list, in its order: what RefreshObject
    // does for each. True when anything the painter shows changed.
    bool Run(TKRVComm& comm);
    // One refresh of o alone (RefreshObject).
    static bool RunOnce(TJDrawObject1& o, TKRVComm& comm);

private:
    enum class TKind : uint8_t { kText, kAlternates, kFill };
    struct TStep {
        TKind kind;
        bool logLine = false;    // line alternates log their numbers
        int32_t last = 0;        // alternates: the active index the object holds
        int32_t first = 0;       // first condition in fExps; fill: its three expressions
        int32_t count = 0;       // alternates: how many conditions
        int32_t exp = -1;        // text: its expression
        void* target = nullptr;  // the text, the active index, or the fill values
    };

    void Add(TJDrawObject1& o);
    template <typename T>
    void AddAlternates(std::vector<T>& list, int32_t& active, bool logLine);
    void Resume(TKRVComm& comm);
    void RunAlternates(TStep& s, TKRVComm& comm);
    void RunFill(TStep& s, TKRVComm& comm);

    std::vector<TStep> fSteps;
    std::vector<int32_t> fExps;  // conditions of alternates, fill expressions
    const std::unique_ptr<TJDrawObject1>* fItems = nullptr;
    size_t fCount = 0;
    bool fBuilt = false;
    // The place of a run: its step and, within alternates or a fill, the evaluation (0
    // between steps).
    size_t fAt = 0;
    int32_t fSub = 0;
    bool fChanged = false;  // what the run changed so far
};

}  // namespace krv
