/*
 * Switches the thread into the interpreter's evaluation locale for the scope's life, then restores
 * the earlier batch mark and locale in the destructor, only when the switch happened.
 */
#include "EvalBatch.h"

#include <locale.h>

#include "MyLua.h"

namespace krv {

TEvalBatch::TEvalBatch(const TKRVComm& comm) {
    const TMyLua* lua = TMyLua::Of(comm);
    if (!lua || !lua->EvalLocale()) return;
    const locale_t eval = lua->EvalLocale().get();
    const locale_t prev = uselocale(eval);
    if (!prev) return;  // not switched: evaluations switch by themselves
    fLocale = lua->EvalLocale();
    fPrev = prev;
    fPrevMark = TMyLua::SwapBatchLocale(eval);
}

TEvalBatch::~TEvalBatch() {
    if (!fPrev) return;
    TMyLua::SwapBatchLocale(static_cast<locale_t>(fPrevMark));
    uselocale(static_cast<locale_t>(fPrev));
}

}  // namespace krv
