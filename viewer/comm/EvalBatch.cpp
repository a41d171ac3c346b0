#include "EvalBatch.h"

#include <locale.h>

#include "MyLua.h"

namespace krv {

TEvalBatch::TEvalBatch(const TKRVComm& comm) {
    const TMyLua* lua = TMyLua::Of(comm);
    if (!lua || !lua->NumericLocale()) return;
    fLocale = lua->NumericLocale();
    fPrev = uselocale(lua->NumericLocale().get());
}

TEvalBatch::~TEvalBatch() {
    if (fPrev) uselocale(static_cast<locale_t>(fPrev));
}

}  // namespace krv
