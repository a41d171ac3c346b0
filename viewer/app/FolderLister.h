#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "KRVComm.h"
#include "WakeFd.h"

namespace krv {

// What listing a server folder brought.
struct TServerListing {
    bool listed = false;  // a reply came
    std::string why;      // when not listed: why not
    std::vector<std::string> dirs;
    std::vector<TServerFile> files;  // with their thumbnail bytes, if any
};

// Lists a server folder under these limits; runs on the lister's thread.
using TServerLister = std::function<TServerListing(const std::string& path, const TNetLimits&)>;

// The listing from the login server, on a client of its own.
TServerListing ListServerFolder(const std::string& path, const TNetLimits& limits);

// Lists server folders on a thread it owns, so that a slow server never holds the window.
// A listing asked for while another runs cancels that one, whose result is dropped, and
// starts when it has ended. The result is handed over on the owner's thread.
class TFolderLister : public QObject {
    Q_OBJECT
public:
    using TDone = std::function<void(TServerListing)>;

    explicit TFolderLister(QObject* parent = nullptr) : QObject(parent) {}
    // Cancels the listing that runs and waits for its thread (its waits end at once).
    ~TFolderLister() override;

    void Start(std::string path, TDone done);
    // Drops the listing that runs and the one waiting: their done never runs.
    void Cancel();
    // A listing runs or waits.
    bool Busy() const { return fRunning != nullptr; }

    TNetLimits fNet;
    TServerLister fList;  // unset: ListServerFolder

private:
    struct TJob {
        std::atomic<bool> cancel{false};
        TWakeFd wake;
        TDone done;
        std::thread thread;
    };

    void Launch(std::string path, TDone done);
    void Finished(std::shared_ptr<TServerListing> listing);

    std::unique_ptr<TJob> fRunning;
    std::optional<std::pair<std::string, TDone>> fNext;
};

}  // namespace krv
