#pragma once

#include <QString>

class Db;

// Makes the database refuse a write the way a full disk or a lost connection would: a trigger
// that fails with `message`, on either database.
//   when:      "BEFORE INSERT ON cp", "BEFORE UPDATE OF 状态 ON shd", …
//   condition: a test on the new row ("NEW.商品编号 = 'G4'"), or empty for every row.
void refuseWrites(Db& db, const QString& name, const QString& when, const QString& condition,
                  const QString& message);
// Removes a refusal made by refuseWrites (nothing happens if there is none).
void allowWrites(Db& db, const QString& name, const QString& table);
