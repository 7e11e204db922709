#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

#include "data/db.h"
#include "data/pending_rows_model.h"
#include "masterdata/goods_catalogue.h"

// Goods purchases (cim/cid, booked into the goods catalogue cp) and material receipts
// (cginm/cgind, booked into the raw materials sp) are one kind of document: a header numbered
// "000001", "000002", … with lines, saved, approved into stock and reversed the same way. What
// differs between the two is data, held in a PurchaseKind.

struct PurchaseKind {
    QString window;    // the window's object name: cpinForm, cginForm
    QString caption;   // 采购商品, 材料入库
    QString header;    // cim, cginm
    QString lines;     // cid, cgind
    QString number;    // the number column of header and lines: 单据编号, 订单号
    QString code;      // the goods column of a line: 商品编号, 产品编号
    QString catalogue; // cp, sp
    GoodsKind goods = GoodsKind::Products;
    bool catalogueHasColour = true; // sp has no 颜色
    QString numberCaption;          // 采购单号, 单号
    QString linePage;               // 产品入库明细, 材料入库明细
    QString formatName;             // 产品入库单, 入库单
    QString headerDataset;          // cpimdbt, cinmdbt
    QString lineDataset;            // cpiddbt, cinddbt
    QString layoutSection;          // where the line grid keeps its layout
    QString supplierMode;           // the supplier finder's mode: pin, cin
    // Messages that differ between the two.
    QString editApproved;   // 修改 on an approved document
    QString deleteQuestion; // 删除
    QString deleteApproved; // 删除 on an approved document
    QString addApproved;    // line menu 增加 on an approved document
    QString removeApproved; // line menu 删除 on an approved document
    QString numberTaken;    // a number another document has
};

const PurchaseKind& GoodsPurchase();
const PurchaseKind& MaterialReceipt();

namespace purchasing {

inline const QString kApproved = QStringLiteral("已审核");
inline const QString kSaved = QStringLiteral("资料已保存");
inline const QString kSaveFailed = QStringLiteral("数据保存不成功！");
inline const QString kAlreadyApproved = QStringLiteral("入库单已审核！");
inline const QString kNotApproved = QStringLiteral("入库单未审核！");
inline const QString kNoRight = QStringLiteral("您没有权限使用此功能！");
inline const QString kRemoveAllApproved = QStringLiteral("已审核进货单不能删除产品！");
inline const QString kRemoveAllQuestion = QStringLiteral("是否确定要删除全部进货物料?");
inline const QString kBadQuantity = QStringLiteral("数量必须是数字！");
inline const QString kBadDate = QStringLiteral("日期不正确，请输入如 2026-12-13 的日期！");

// The next document number: one above the highest stored number made only of digits, compared
// as a number ("1000000" follows "999999"); numbers of any other shape typed by hand are passed
// over. Six digits with leading zeros below 1,000,000; "000001" for the first document.
QString NextNumber(Db& db, const PurchaseKind& kind);
// The same from a number: "000009" -> "000010"; empty when it is not all digits.
QString NumberAfter(const QString& number);

// A date typed into a header box: "2026-12-13", "2026/12/13", "2026.12.13" or "2026年12月13日".
// Empty text is no date (*ok true); anything else sets *ok false.
std::optional<QDate> ParseDocumentDate(const QString& text, bool* ok);
// A stored date as the boxes and printouts show it ("2026-12-13"); empty for none.
QString DateText(const QVariant& stored);

// A line's amount: 数量 × 单价 × 折扣/100 (折扣 empty: full price), rounded to two decimals,
// a half going to the even neighbour. Empty values count as 0.
double LineAmount(const QVariant& quantity, const QVariant& price, const QVariant& discount);

// The lines of one document as the window edits them: a change of 数量, 单价 or 折扣 recomputes
// 金额; a new line takes the document's number.
class PurchaseLinesModel : public PendingRowsModel {
    Q_OBJECT
public:
    PurchaseLinesModel(Db& db, const PurchaseKind& kind, QObject* parent = nullptr);
    // Shows the lines of a document in ID order (none for an empty number).
    void showDocument(const QString& number);
    QString documentNumber() const { return m_number; }
    // Gives every line shown the number (a new document's number drawn again at save).
    void renumber(const QString& number);

protected:
    void primeRow(int row) override;
    void cellEdited(int row, const QString& field, const QVariant& stored) override;

private:
    const PurchaseKind& m_kind;
    QString m_number;
};

// The header being edited: its stored key (null for a document not stored yet), the number it is
// stored under, and the values of its boxes by column. 状态 is never written from here: only the
// approval and its reversal change it.
struct PurchaseHeader {
    QString numberColumn; // 单据编号 or 订单号
    QVariant key;         // rid
    QString storedNumber;
    QVariantMap values;
    bool isNew() const { return key.isNull(); }
    QString number() const { return values.value(numberColumn).toString().trimmed(); }
    void setNumber(const QString& n) { values.insert(numberColumn, n); }
};

// A fresh header: today's date, the next number.
PurchaseHeader NewHeader(Db& db, const PurchaseKind& kind, const QDate& today);
// The stored header with that key (isNew() when there is none).
PurchaseHeader LoadHeader(Db& db, const PurchaseKind& kind, const QVariant& key);
// The stored state of a document ("已审核" or anything else).
QString StoredState(Db& db, const PurchaseKind& kind, const QString& number);

// What an operation says: done, or a message for the user (and nothing changed).
struct Outcome {
    bool done = false;
    QString message;
    static Outcome ok(const QString& m = {}) { return {true, m}; }
    static Outcome refused(const QString& m) { return {false, m}; }
};

// Stores the header alone (the line grid is entered): the number must be free. Nothing when the
// number is empty.
Outcome StoreHeader(Db& db, const PurchaseKind& kind, PurchaseHeader& header);

// 保存, in one transaction: a new document draws its number again and gives it to its lines; a
// stored document whose number was changed carries it to its stored lines; the number must be
// free; the pending lines are written, 订单金额 becomes the sum of the stored line amounts and the
// header is written. Any failure writes nothing ("数据保存不成功！"); an approved document is
// refused. On success the lines are read again.
Outcome SaveDocument(Db& db, const PurchaseKind& kind, PurchaseHeader& header, PurchaseLinesModel& lines);

// 审核, in one transaction with the save of whatever is pending: the stored state is read again
// (a document approved meanwhile on another workstation is refused with "入库单已审核！"); 状态
// becomes "已审核"; every line with a goods code adds its 数量 to the stock of the catalogue row of
// its trimmed code and sets its 进价 to the line's 单价; a code not in the catalogue is added
// first (售价 = the line's 单价, with its pinyin code). No right is needed.
Outcome ApproveDocument(Db& db, const PurchaseKind& kind, PurchaseHeader& header, PurchaseLinesModel& lines);
// The booking alone, inside the caller's transaction (the stored document of that number).
Outcome ApproveStored(Transaction& tx, const PurchaseKind& kind, const QString& number);

// 取消审核 in one transaction: only the right "管理"; the stored state is read again; 状态
// becomes empty and every line's 数量 leaves the stock of its trimmed code again (进价 stays).
Outcome ReverseApproval(Db& db, const PurchaseKind& kind, const QString& number, const QString& right);

// 删除 in one transaction: an approved document is refused; its lines, then its header, go.
Outcome DeleteDocument(Db& db, const PurchaseKind& kind, const QString& number);
// 全部删除 of the line menu: every stored line of the document (refused when approved).
Outcome DeleteAllLines(Db& db, const PurchaseKind& kind, const QString& number);

// The header list: the 200 highest numbers, or every document matching a searched text.
Statement NewestDocuments(const PurchaseKind& kind, const SqlDialect& dialect);
Statement SearchDocuments(const PurchaseKind& kind, const SqlDialect& dialect, const QString& text);

// The goods a quick-entry code names in the kind's catalogue: an exact 商品编号 wins, else the
// lowest 商品编号 among those whose 商品编号, 名称, 拼音码 or 五笔码 contains the code. Empty Row
// when none.
Row QuickEntryGoods(Db& db, const PurchaseKind& kind, const QString& code);
// The quick entry in one transaction with the pending header and lines: the goods of the code
// get q (the quantity text, 1 when empty) added to the first line of the document with that
// code, its amount recomputed by the line rule; or a new line with q. A quantity that is not a
// number changes nothing (kBadQuantity). Not done (no message) when no goods match.
Outcome QuickEntry(Db& db, const PurchaseKind& kind, PurchaseHeader& header, PurchaseLinesModel& lines,
                   const QString& code, const QString& quantityText);

} // namespace purchasing
