#pragma once

class Db;

// The firm the reliability tests' workstations work on: four customers with opening debts (one
// owing nothing, one in credit), four goods and two materials with opening stock (one at zero,
// one below), and bills of materials for two goods, so a delivered note uses up materials from
// the first operation on. The figures are written as the program writes a typed figure, with
// their entries in the ledger, so the consistency check starts clean.
void AddSmallFirm(Db& db);
