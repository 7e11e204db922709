// trfp-xls-reader FILE SHEET [MAXCELLS]: reads one worksheet of an .xls workbook and writes it
// to standard output in the format of xls_wire.h. The program starts it for every .xls it reads,
// so that a damaged or hostile file can at worst end this process, never the program: it limits
// its own memory and processor time before it touches the file.
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

#include "platform/xls_reader.h"
#include "platform/xls_wire.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define TRFP_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRFP_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

constexpr unsigned long long kMaxMemoryBytes = 1024ULL * 1024 * 1024;
constexpr unsigned long long kMaxCpuSeconds = 20;

void limitResources() {
#ifdef Q_OS_UNIX
#ifndef TRFP_ADDRESS_SANITIZER // the sanitizer reserves terabytes of address space for itself
    const rlimit memory{rlim_t(kMaxMemoryBytes), rlim_t(kMaxMemoryBytes)};
    setrlimit(RLIMIT_AS, &memory);
#endif
    // Past the soft limit the system sends SIGXCPU, which ends the process; the hard limit kills.
    const rlimit cpu{rlim_t(kMaxCpuSeconds), rlim_t(kMaxCpuSeconds + 5)};
    setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#endif
}

} // namespace

int main(int argc, char* argv[]) {
    limitResources();
#ifdef Q_OS_WIN
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4) {
        std::fputs("usage: trfp-xls-reader FILE SHEET [MAXCELLS]\n", stderr);
        return XlsWire::kUsage;
    }
    long long maxCells = 20'000'000;
    if (args.size() == 4) {
        bool ok = false;
        maxCells = args.at(3).toLongLong(&ok);
        if (!ok || maxCells < 0) {
            std::fputs("MAXCELLS must be a number of cells\n", stderr);
            return XlsWire::kUsage;
        }
    }
    QString error;
    if (!XlsReader::write(args.at(1), args.at(2), maxCells, stdout, error)) {
        std::fputs(error.toUtf8().constData(), stderr);
        return XlsWire::kRefused;
    }
    return 0;
}
