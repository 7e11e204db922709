#pragma once

// A file layer for the embedded database that fails on purpose: it stands between SQLite and the
// operating system's files and passes everything through, except that, once armed, it fails the
// Nth write or the Nth sync from then on, the way a failing disk or a full one would. Installed as
// the default for every connection the test program opens afterwards (the program's QSQLITE
// driver and this code share the one SQLite library of the process).
namespace FaultVfs {

enum class Fault {
    WriteError, // the write fails with an I/O error
    DiskFull,   // the write fails as on a full disk
    SyncError,  // the sync (flush to disk) fails with an I/O error
};

enum class Repeat {
    Once,      // only the Nth call fails; later ones go through
    FromThenOn // the Nth call and every later one fail, until disarm()
};

// Registers the layer and makes it the default (once per process; later calls do nothing).
void install();
// Fails the nth (counted from 1) write or sync made after this call.
void arm(Fault fault, int nth, Repeat repeat);
// Lets every call through again.
void disarm();
// How many times an armed fault failed a call since arm().
int failures();
// Writes and syncs counted since the last arm() or disarm().
int writes();
int syncs();

} // namespace FaultVfs
