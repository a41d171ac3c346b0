#pragma once

#include <cstdint>
#include <mutex>

namespace krv {

// The spreadsheet library queues some of its own work (views of sheet objects, chart
// updates, redraws) as GLib idle and timeout sources, and that work touches the library's
// shared state. Sources queued from the library's own code go to a main context of the
// library's own, which only RunLibraryCallbacks iterates: whatever else in the process runs
// GLib's default context (a media backend polling its bus, a dialog's loop, a web view)
// never runs the library's work, on whatever thread it runs it.

// A job on a worker holds the engine from before the worker starts until it has let go of
// it: the window's thread takes the hold, the worker gives it back.
void HoldEngine();
void ReleaseEngine();
// Some job holds the engine.
bool EngineHeld();
// Jobs of different screens take turns inside the library: a worker locks this for its job.
std::mutex& EngineMutex();

// Runs the library's due work on the calling (the window's) thread; nothing while a job
// holds the engine. Bounded, so that work that queues itself again cannot hold the window.
void RunLibraryCallbacks();

// What became of the library's queued work so far.
struct TLibraryWork {
    uint64_t ran = 0;      // run
    uint64_t refused = 0;  // came to be run while a job held the engine: left for later
    bool pending = false;  // some is due now
};
TLibraryWork LibraryWork();

// Makes the library's context; the engine calls this before it starts the library.
void StartLibraryContext();

}  // namespace krv
