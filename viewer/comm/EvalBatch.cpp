#include "EvalBatch.h"

#include <locale.h>

#include "MyLua.h"

namespace krv {

TEvalBatch::TEvalBatch(const TKRVComm& comm) {
    const TMyLua* lua = TMyLua::Of(comm);
    if (!lua || !lua->EvalLocale()) return;
    fLocale = lua->EvalLocale();
    fPrev = uselocale(lua->EvalLocale().get());
}

TEvalBatch::~TEvalBatch() {
    if (fPrev) uselocale(static_cast<locale_t>(fPrev));
}

}  // namespace krv
