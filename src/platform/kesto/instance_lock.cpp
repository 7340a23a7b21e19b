#include "platform/kesto/instance_lock.hpp"

#include "base/files.hpp"
#include "boundary/kesto.h"
#include "platform/kesto/native.hpp"
#include "platform/kesto/preferences.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesto::instance_lock {

namespace {

bool claimedBoth = false;

} // namespace

void markHeld() { claimedBoth = true; }

Claim claim(const std::filesystem::path& path) {
    base::files::Fd fd{::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600)};
    struct stat info{};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return Claim::unusable;
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Claim::busy : Claim::unusable;
    }
    // Held until the process ends.
    (void)fd.release();
    return Claim::taken;
}

bool held() { return claimedBoth; }

} // namespace kesto::instance_lock

namespace {

int32_t report(kesto::instance_lock::Claim claim, const std::filesystem::path& path, int32_t busy) {
    using kesto::instance_lock::Claim;
    if (claim == Claim::busy) {
        std::fprintf(stderr, "qiv: %s is in use by another running qiv\n", path.c_str());
        return busy;
    }
    std::fprintf(stderr, "qiv: cannot lock %s\n", path.c_str());
    return 3;
}

} // namespace

extern "C" int32_t kesto_claim_files(void) {
    namespace lock = kesto::instance_lock;
    namespace prefs = kesto::preferences;
    if (lock::held()) return 0;
    const char* data = kesto_data_path(lock::dataLockName.data());
    if (data == nullptr) return 3;
    const std::filesystem::path dataLock{data};
    if (const lock::Claim claim = lock::claim(dataLock); claim != lock::Claim::taken)
        return report(claim, dataLock.parent_path(), 1);

    const std::filesystem::path folder = prefs::folder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (!prefs::makeFolder(folder)) return report(lock::Claim::unusable, folder, 2);
    const std::string file = prefs::suiteFileName(prefs::suiteName(std::getenv("QIV_KESTO_PREFS_SUITE")));
    std::filesystem::path preferencesLock = folder / file;
    preferencesLock += lock::preferencesLockSuffix;
    if (const lock::Claim claim = lock::claim(preferencesLock); claim != lock::Claim::taken)
        return report(claim, folder / file, 2);
    lock::markHeld();
    // The files are this program's: what its window needs loads while start-up reads them.
    kesto::PrepareApplication();
    return 0;
}
