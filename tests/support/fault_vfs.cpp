/*
 * Wraps the process's default SQLite file layer in one that passes every file call through to it
 * but fails chosen writes or syncs on request. install() registers a copy of the real layer with
 * only xOpen replaced; xOpen places the real file right after its own File header in the block
 * SQLite allocates, then picks the method table that matches the real file's version. xWrite and
 * xSync count their calls in shared atomics and ask strikes() whether the armed fault hits that
 * count. arm() resets the counters before it sets the fault, so counting starts again at 1 for the
 * first call after arming.
 */
#include "support/fault_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace FaultVfs {
namespace {

// The layer found by install(); xOpen opens every real file through it, so install() must run
// before the first open.
sqlite3_vfs* g_real = nullptr;
// Registered by address, so it needs static storage that outlives every connection using it.
sqlite3_vfs g_vfs;

// Read first by strikes(); while false no call fails, but writes and syncs are still counted.
std::atomic<bool> g_armed{false};
std::atomic<Fault> g_fault{Fault::WriteError};
std::atomic<Repeat> g_repeat{Repeat::Once};
std::atomic<int> g_nth{0};
// Incremented on every write, armed or not; reset only by arm() and disarm(), so writes() counts
// from whichever came last.
std::atomic<int> g_writes{0};
std::atomic<int> g_syncs{0};
// Reset only by arm(), so failures() still reports after disarm().
std::atomic<int> g_failures{0};

// The file as SQLite sees it: our methods, followed in the same allocation by the real file.
struct File {
    sqlite3_file base;
    sqlite3_file* real;
};

// Reads the pointer xOpen stored, so it is valid only for files opened through xOpen.
sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

// Whether this call (the count-th of its kind) fails.
bool strikes(int count, bool isSync) {
    if (!g_armed.load())
        return false;
    const Fault fault = g_fault.load();
    // WriteError and DiskFull strike only writes; SyncError strikes only syncs.
    if ((fault == Fault::SyncError) != isSync)
        return false;
    const int nth = g_nth.load();
    const bool hit = g_repeat.load() == Repeat::Once ? count == nth : count >= nth;
    if (hit)
        ++g_failures;
    return hit;
}

int xClose(sqlite3_file* f) {
    sqlite3_file* r = real(f);
    // A real file left without methods has nothing to close; clearing the wrapper's pointer marks
    // it closed as well.
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
    return real(f)->pMethods->xRead(real(f), buf, amount, offset);
}
int xWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
    // The call is counted before strikes() checks it; a struck write never reaches the real file,
    // so nothing is written.
    if (strikes(++g_writes, false))
        return g_fault.load() == Fault::DiskFull ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    return real(f)->pMethods->xWrite(real(f), buf, amount, offset);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    // Same counting as writes, with a separate counter, so write and sync numbers do not share a
    // sequence.
    if (strikes(++g_syncs, true))
        return SQLITE_IOERR_FSYNC;
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int lock) {
    return real(f)->pMethods->xLock(real(f), lock);
}
int xUnlock(sqlite3_file* f, int lock) {
    return real(f)->pMethods->xUnlock(real(f), lock);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), offset, p);
}

// One table per version of the real file's methods, so SQLite asks for no method it lacks.
sqlite3_io_methods methodsFor(int version) {
    sqlite3_io_methods m{};
    m.iVersion = version;
    m.xClose = xClose;
    m.xRead = xRead;
    m.xWrite = xWrite;
    m.xTruncate = xTruncate;
    m.xSync = xSync;
    m.xFileSize = xFileSize;
    m.xLock = xLock;
    m.xUnlock = xUnlock;
    m.xCheckReservedLock = xCheckReservedLock;
    m.xFileControl = xFileControl;
    m.xSectorSize = xSectorSize;
    m.xDeviceCharacteristics = xDeviceCharacteristics;
    if (version >= 2) {
        m.xShmMap = xShmMap;
        m.xShmLock = xShmLock;
        m.xShmBarrier = xShmBarrier;
        m.xShmUnmap = xShmUnmap;
    }
    if (version >= 3) {
        m.xFetch = xFetch;
        m.xUnfetch = xUnfetch;
    }
    return m;
}
// Indexed by version minus 1 in xOpen.
const sqlite3_io_methods g_methods[] = {methodsFor(1), methodsFor(2), methodsFor(3)};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    File* file = reinterpret_cast<File*>(f);
    // file + 1 is the first byte after the File header; install() adds the real layer's szOsFile
    // to the size, which leaves room for it there.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // Zeroing leaves pMethods null, so a real open that sets no methods is detected below.
    std::memset(file->real, 0, static_cast<size_t>(g_real->szOsFile));
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    const sqlite3_io_methods* realMethods = file->real->pMethods;
    if (!realMethods) {
        // Mirrors the real file: with no methods, SQLite will not call xClose on the wrapper.
        f->pMethods = nullptr;
        return rc;
    }
    // Clamps to the three tables: a version of 4 uses table 3, and 0 uses table 1.
    const int version = realMethods->iVersion < 1 ? 1 : realMethods->iVersion > 3 ? 3 : realMethods->iVersion;
    f->pMethods = &g_methods[version - 1];
    return rc;
}

} // namespace

// call_once makes repeated calls, including from several threads, register the layer only once.
void install() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        g_real = sqlite3_vfs_find(nullptr);
        // Everything but opening is the real layer's own (its functions find what they need in
        // pAppData and the sizes, copied with it).
        g_vfs = *g_real;
        g_vfs.zName = "trfp-fault";
        g_vfs.pNext = nullptr;
        // SQLite allocates this many bytes per file: the File header, followed by the real layer's
        // own file.
        g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
        g_vfs.xOpen = xOpen;
        // The 1 makes this layer the default for connections opened afterwards.
        sqlite3_vfs_register(&g_vfs, 1);
    });
}

void arm(Fault fault, int nth, Repeat repeat) {
    // Clears the armed flag first, so any call made while the settings change finds the layer
    // unarmed.
    g_armed = false;
    g_writes = 0;
    g_syncs = 0;
    g_failures = 0;
    g_fault = fault;
    g_nth = nth;
    g_repeat = repeat;
    g_armed = true;
}

void disarm() {
    g_armed = false;
    g_writes = 0;
    g_syncs = 0;
}

int failures() {
    return g_failures.load();
}
int writes() {
    return g_writes.load();
}
int syncs() {
    return g_syncs.load();
}

} // namespace FaultVfs
