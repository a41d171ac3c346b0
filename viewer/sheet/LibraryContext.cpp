// The spreadsheet library's own GLib main context. GLib's helpers that queue a callback
// (g_idle_add, g_timeout_add and their kin) always use the process's default context, so
// the program defines them itself: called from the library's code they queue on the
// library's context, called from anywhere else they are GLib's own.
#include "LibraryContext.h"

#include <dlfcn.h>
#include <glib.h>

#include <atomic>
#include <cstring>

namespace krv {

namespace {

std::atomic<int> gHolds{0};
std::atomic<uint64_t> gRan{0}, gRefused{0};

GMainContext* Context() {
    static GMainContext* const context = g_main_context_new();
    return context;
}

// The caller's code lies in the library (the spreadsheet core or its office library).
bool FromLibrary(const void* returnAddress) {
    Dl_info info;
    if (dladdr(returnAddress, &info) == 0 || info.dli_fname == nullptr) return false;
    const char* slash = std::strrchr(info.dli_fname, '/');
    const char* name = slash ? slash + 1 : info.dli_fname;
    for (const char* prefix : {"libspreadsheet", "libgoffice"})
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

// A callback the library queued: due at once (idle) or after its interval, again and again
// while it returns true, and never run while a job holds the engine.
struct TQueued {
    GSource source;
    gint64 intervalUs;  // 0: idle
};

gboolean DispatchQueued(GSource* source, GSourceFunc callback, gpointer data) {
    if (callback == nullptr) return G_SOURCE_REMOVE;
    if (EngineHeld()) {
        ++gRefused;
        return G_SOURCE_CONTINUE;
    }
    ++gRan;
    if (!callback(data)) return G_SOURCE_REMOVE;
    const gint64 interval = reinterpret_cast<TQueued*>(source)->intervalUs;
    if (interval > 0) g_source_set_ready_time(source, g_source_get_time(source) + interval);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs gQueuedFuncs = {nullptr, nullptr, DispatchQueued, nullptr, nullptr, nullptr};

guint Queue(gint priority, gint64 intervalUs, GSourceFunc function, gpointer data,
            GDestroyNotify notify) {
    GSource* source = g_source_new(&gQueuedFuncs, sizeof(TQueued));
    reinterpret_cast<TQueued*>(source)->intervalUs = intervalUs;
    g_source_set_priority(source, priority);
    g_source_set_callback(source, function, data, notify);
    g_source_set_ready_time(source, intervalUs > 0 ? g_get_monotonic_time() + intervalUs : 0);
    const guint id = g_source_attach(source, Context());
    g_source_unref(source);
    return id;
}

// Ends a callback the library queued; false when there is none (the library removes only
// what it queued, so GLib's complaint about an unknown one is left out).
gboolean DestroyQueued(GSource* source) {
    if (source != nullptr) g_source_destroy(source);
    return source != nullptr;
}

// GLib's own definition of a function this file defines.
template <typename F>
F* Glib(const char* name) {
    return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

guint IdleAdd(const void* caller, gint priority, GSourceFunc function, gpointer data,
              GDestroyNotify notify) {
    if (FromLibrary(caller)) return Queue(priority, 0, function, data, notify);
    static auto* const glib = Glib<decltype(g_idle_add_full)>("g_idle_add_full");
    return glib(priority, function, data, notify);
}

guint TimeoutAdd(const void* caller, gint priority, guint interval, bool seconds,
                 GSourceFunc function, gpointer data, GDestroyNotify notify) {
    if (FromLibrary(caller)) {
        const gint64 us = gint64{interval} * (seconds ? G_USEC_PER_SEC : 1000);
        // An interval of 0 is due at once, like an idle callback of that priority.
        return Queue(priority, us, function, data, notify);
    }
    if (seconds) {
        static auto* const glib =
            Glib<decltype(g_timeout_add_seconds_full)>("g_timeout_add_seconds_full");
        return glib(priority, interval, function, data, notify);
    }
    static auto* const glib = Glib<decltype(g_timeout_add_full)>("g_timeout_add_full");
    return glib(priority, interval, function, data, notify);
}

}  // namespace

void HoldEngine() {
    ++gHolds;
}

void ReleaseEngine() {
    --gHolds;
}

bool EngineHeld() {
    return gHolds.load() > 0;
}

std::mutex& EngineMutex() {
    static std::mutex mutex;
    return mutex;
}

void RunLibraryCallbacks() {
    if (EngineHeld()) return;
    for (int i = 0; i < 1000 && g_main_context_iteration(Context(), FALSE); ++i) {
    }
}

TLibraryWork LibraryWork() {
    return {gRan.load(), gRefused.load(), g_main_context_pending(Context()) != FALSE};
}

void StartLibraryContext() {
    Context();
}

}  // namespace krv

// GLib's queueing helpers and the removal of what they queued, as declared by glib.h.

guint g_idle_add(GSourceFunc function, gpointer data) {
    return krv::IdleAdd(__builtin_return_address(0), G_PRIORITY_DEFAULT_IDLE, function, data,
                        nullptr);
}

guint g_idle_add_full(gint priority, GSourceFunc function, gpointer data, GDestroyNotify notify) {
    return krv::IdleAdd(__builtin_return_address(0), priority, function, data, notify);
}

guint g_timeout_add(guint interval, GSourceFunc function, gpointer data) {
    return krv::TimeoutAdd(__builtin_return_address(0), G_PRIORITY_DEFAULT, interval, false,
                           function, data, nullptr);
}

guint g_timeout_add_full(gint priority, guint interval, GSourceFunc function, gpointer data,
                         GDestroyNotify notify) {
    return krv::TimeoutAdd(__builtin_return_address(0), priority, interval, false, function, data,
                           notify);
}

guint g_timeout_add_seconds(guint interval, GSourceFunc function, gpointer data) {
    return krv::TimeoutAdd(__builtin_return_address(0), G_PRIORITY_DEFAULT, interval, true,
                           function, data, nullptr);
}

guint g_timeout_add_seconds_full(gint priority, guint interval, GSourceFunc function, gpointer data,
                                 GDestroyNotify notify) {
    return krv::TimeoutAdd(__builtin_return_address(0), priority, interval, true, function, data,
                           notify);
}

gboolean g_source_remove(guint tag) {
    if (krv::FromLibrary(__builtin_return_address(0)))
        return krv::DestroyQueued(tag > 0 ? g_main_context_find_source_by_id(krv::Context(), tag)
                                          : nullptr);
    static auto* const glib = krv::Glib<decltype(g_source_remove)>("g_source_remove");
    return glib(tag);
}

gboolean g_source_remove_by_user_data(gpointer user_data) {
    if (krv::FromLibrary(__builtin_return_address(0)))
        return krv::DestroyQueued(
            g_main_context_find_source_by_user_data(krv::Context(), user_data));
    static auto* const glib =
        krv::Glib<decltype(g_source_remove_by_user_data)>("g_source_remove_by_user_data");
    return glib(user_data);
}
