#include "SharedBlock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "RuntimeDir.h"
#include "UniqueFd.h"

namespace krv {

std::string TSharedBlock::DefaultName() {
    const std::string dir = RuntimeDir();
    return dir.empty() ? std::string() : dir + "/KRVMULTIVIEWER";
}

std::unique_ptr<TSharedBlock> TSharedBlock::MapWhole(int fd) {
    void* p = ::mmap(nullptr, kMemoryMapSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return nullptr;
    return std::unique_ptr<TSharedBlock>(new TSharedBlock(static_cast<TMemoryMap*>(p)));
}

std::unique_ptr<TSharedBlock> TSharedBlock::Create(const std::string& name) {
    if (name.empty()) return nullptr;
    if (::unlink(name.c_str()) != 0 && errno != ENOENT) return nullptr;
    TUniqueFd fd(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.Valid()) return nullptr;
    // The umask may have taken bits away; the mode must be exactly the user's.
    if (::fchmod(fd.Get(), 0600) != 0 ||
        ::ftruncate(fd.Get(), static_cast<off_t>(kMemoryMapSize)) != 0) {
        ::unlink(name.c_str());
        return nullptr;
    }
    auto block = MapWhole(fd.Get());
    if (!block) ::unlink(name.c_str());
    return block;
}

std::unique_ptr<TSharedBlock> TSharedBlock::Open(const std::string& name) {
    if (name.empty()) return nullptr;
    TUniqueFd fd(::open(name.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.Valid()) return nullptr;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0 || st.st_size != static_cast<off_t>(kMemoryMapSize)) {
        return nullptr;
    }
    return MapWhole(fd.Get());
}

bool TSharedBlock::Unlink(const std::string& name) {
    return !name.empty() && ::unlink(name.c_str()) == 0;
}

TSharedBlock::~TSharedBlock() {
    ::munmap(fpMap, kMemoryMapSize);
}

}  // namespace krv
