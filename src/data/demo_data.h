#pragma once

class Db;

// Fills a new database with a small demonstration firm — seller data, two customer groups
// with a handful of customers, some twenty products, dictionary entries — so that a newcomer
// can work at once. Runs in one transaction.
void fillDemoFirm(Db& db);
