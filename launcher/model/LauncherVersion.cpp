/*
 * Builds the launcher's fixed version record from constants, takes the product version from
 * KRV_PRODUCT_VERSION at build time (empty when it is not defined), and caches the record once for
 * all callers.
 */
#include "LauncherVersion.h"

#ifndef KRV_PRODUCT_VERSION
#define KRV_PRODUCT_VERSION ""
#endif

namespace krv {

TEXEVersionData ReadExeVersionData() {
    TEXEVersionData v;
    v.CompanyName = "ozt";
    v.FileDescription = "KRV MultiViewer";
    v.FileVersion = kLauncherFileVersion;
    v.InternalName = "KRVMV";
    v.LegalCopyright = "Copyright (C) ozt";
    v.OriginalFileName = "KRVMV";
    v.ProductName = "KRVMultiViewer";
    v.ProductVersion = KRV_PRODUCT_VERSION;
    return v;
}

const TEXEVersionData& ExeVersionData() {
    static const TEXEVersionData data = ReadExeVersionData();
    return data;
}

}  // namespace krv
