#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

#include "delivery/numbering.h"

class Db;

// What the entry page holds when a note is saved or printed.
struct NoteInput {
    QString shownNumber;  // shdno
    QString customerName; // custname
    QHash<QString, QString> header; // shd column -> text: 客户编号, 送货地址, 联系电话, 手机, 传真, 联系人,
                                    // 备注, 送货车牌, 开票方式, 发货方式, 收款方式, 业务员, 订单号码
    QDate date;            // kp
    QString dateText;      // kpdate
    QString previousDebt;  // sqje as shown
    QString delivered;     // bcje as shown
    QString received;      // bcsk
    QString debtAfter;     // ljqk (may be typed over)
    QString capitals;      // jedx (may be typed over)
    QString userName;      // the login name
    bool printing = false; // the "prn" marker: stored as 已打印 instead of 未打印
};

struct SaveSettings {
    NumberingSettings numbering;
    bool onlyWithQuantity = true; // 有数量
    bool appendProducts = true;   // 是否追加
    bool deleteList = false;      // 是否删除

    static SaveSettings fromRecord(const class SettingsRecord& settings);
};

struct SaveResult {
    enum class Outcome { Saved, EmptyNumber, NumberTaken, NothingToSave, BadNumberBox, Failed };
    Outcome outcome = Outcome::Failed;
    QString message;      // shown with the caption "信息" and a warning icon
    QString storedNumber; // the note's number as stored
    GeneratedNumber next; // what shdno shows now (empty in manual numbering)
    bool ok() const { return outcome == Outcome::Saved; }
};

// Saves the current customer's working list as a note, in one transaction: products missing from
// the catalogue are added (是否追加), the header and the lines are written under the corrected
// number, the customer's prices are remembered, the counter advances, the debt is carried and the
// list is blanked or deleted. Any failure leaves the database as it was. The working list must
// have been written back before.
//
// The note's 总金额 is the sum of the lines it stores. The debt is carried as a change: the
// customer's debt read inside the transaction, plus the note's total, minus the money received,
// plus whatever the user typed over 累计欠款 — so a note saved meanwhile on another workstation for
// the same customer is never overwritten.
SaveResult SaveNote(Db& db, const NoteInput& input, const SaveSettings& settings,
                    const QDateTime& now = Clock::now());

// The number of lines of the customer's working list a save would store: every line, or those
// with a quantity other than 0 when onlyWithQuantity.
int LinesToSave(Db& db, const QString& customerName, bool onlyWithQuantity);

// Adds to the product catalogue every goods code of the customer's working list that it does
// not know yet, with the customer's name (each code once). Lines without a code add nothing.
void AppendNewProducts(Db& db, const QString& customerName);
