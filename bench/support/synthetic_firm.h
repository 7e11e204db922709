#pragma once

#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

class Db;

// The size of a synthetic firm. The defaults are a busy small firm after several years.
struct FirmScale {
    int customers = 5000;          // customer nodes in all, groups included
    int groupDepth = 3;            // levels of nested groups above the customers
    int products = 2000;           // goods in cp
    int materials = 500;           // raw materials in sp
    int pricesPerCustomer = 8;     // remembered prices in khdj
    int workingLines = 3;          // cust_sp rows per customer with a working list
    int notes = 20000;             // stored notes in shd
    int linesPerNote = 5;          // lines in shdsp per note
    int years = 3;                 // notes spread over this many years up to today
    double workingListShare = 0.6; // share of the customers that have a working list
};

// The firm the records benchmarks search: 200,000 notes (TRFP_BENCH_NOTES changes it) of about
// 2,000,000 lines over three years.
FirmScale recordsFirmScale();

// Fills a database made by the real schema code with a synthetic firm, deterministically from
// the seed, in one transaction. Dates run up to Clock::today(), so the same seed on the same
// day (or with a fixed clock) gives the same content. Notes are numbered by the monthly rule
// (yyyymm + four digits) and the counter row is left at the next number of the current month.
void generateSyntheticFirm(Db& db, const FirmScale& scale, quint64 seed);

// A synthetic firm in a temporary database of its own, removed with the object. Benchmarks keep
// one for the whole run (a function-local static).
class TemporaryFirm {
public:
    TemporaryFirm(const FirmScale& scale, quint64 seed);
    ~TemporaryFirm();
    Db& db() { return *m_db; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Db> m_db;
};
