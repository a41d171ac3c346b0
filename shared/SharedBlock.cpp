#include "SharedBlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "RuntimeDir.h"
#include "SlotAccess.h"

namespace krv {

namespace {

// Whether fd is the user's own regular file of the block's size that nobody else may open.
bool IsOwnBlock(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kMemoryMapSize);
}

// Whether the path still names the file open as fd: a launcher may have replaced it between
// the open and the lock.
bool StillNamed(const std::string& name, int fd) {
    struct stat byName {};
    struct stat byFd {};
    return ::lstat(name.c_str(), &byName) == 0 && ::fstat(fd, &byFd) == 0 &&
           byName.st_dev == byFd.st_dev && byName.st_ino == byFd.st_ino;
}

TUniqueFd OpenExisting(const std::string& name) {
    return TUniqueFd(::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
}

}  // namespace

std::string TSharedBlock::DefaultName() {
    const std::string dir = RuntimeDir();
    return dir.empty() ? std::string() : dir + "/KRVMULTIVIEWER";
}

// fd already holds its shared lock.
std::unique_ptr<TSharedBlock> TSharedBlock::MapWhole(TUniqueFd fd) {
    void* p = ::mmap(nullptr, kMemoryMapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
    if (p == MAP_FAILED) return nullptr;
    return std::unique_ptr<TSharedBlock>(
        new TSharedBlock(std::move(fd), static_cast<TMemoryMap*>(p)));
}

std::unique_ptr<TSharedBlock> TSharedBlock::CreateNew(const std::string& name) {
    TUniqueFd fd(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.Valid()) return nullptr;
    // The umask may have taken bits away; the mode must be exactly the user's.
    if (::fchmod(fd.Get(), 0600) != 0 ||
        ::ftruncate(fd.Get(), static_cast<off_t>(kMemoryMapSize)) != 0 ||
        ::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0) {
        ::unlink(name.c_str());
        return nullptr;
    }
    auto block = MapWhole(std::move(fd));
    if (!block) ::unlink(name.c_str());
    return block;
}

std::unique_ptr<TSharedBlock> TSharedBlock::Create(const std::string& name) {
    if (name.empty()) return nullptr;
    // A new block is made aside and renamed over the old one: the path never lacks a block,
    // and the old one is held alone only for the rename.
    const std::string aside = name + ".new";
    if (::unlink(aside.c_str()) != 0 && errno != ENOENT) return nullptr;
    auto fresh = CreateNew(aside);
    if (!fresh) return nullptr;

    TUniqueFd old = OpenExisting(name);
    if (old.Valid() && IsOwnBlock(old.Get()) && ::flock(old.Get(), LOCK_EX | LOCK_NB) != 0 &&
        errno == EWOULDBLOCK && ::flock(old.Get(), LOCK_SH | LOCK_NB) == 0) {
        // Others hold it: viewers that a launcher started and never stopped. Their block
        // becomes this run's, unless their run was stopped: they are closing on their own,
        // and its flag would close this run's viewers too.
        auto held = MapWhole(std::move(old));
        if (held && !TerminateRequested(held->Map())) {
            ::unlink(aside.c_str());
            return held;
        }
    }
    // A viewer opening the old block meanwhile finds its lock taken or the path changed, and
    // opens the new one.
    if (::rename(aside.c_str(), name.c_str()) != 0) {
        ::unlink(aside.c_str());
        return nullptr;
    }
    return fresh;
}

std::unique_ptr<TSharedBlock> TSharedBlock::Open(const std::string& name) {
    if (name.empty()) return nullptr;
    // A launcher replacing an unheld block holds it alone only for the rename; a later try
    // opens the new one. A few tries at most: the window's thread never waits here.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) std::this_thread::yield();
        TUniqueFd fd = OpenExisting(name);
        if (!fd.Valid() || !IsOwnBlock(fd.Get())) return nullptr;
        if (::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return nullptr;
            continue;
        }
        if (StillNamed(name, fd.Get())) return MapWhole(std::move(fd));
    }
    return nullptr;
}

bool TSharedBlock::Unlink(const std::string& name) {
    return !name.empty() && ::unlink(name.c_str()) == 0;
}

TSharedBlock::~TSharedBlock() {
    ::munmap(fpMap, kMemoryMapSize);
}

}  // namespace krv
