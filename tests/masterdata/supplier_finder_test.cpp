/*
 * Checks the supplier finder against a throwaway database. The statement builders
 * SupplierFinderAll and SupplierFinderSearch are run directly and their result codes compared.
 * SgysForm is then driven through ScriptedDialogs, whose modal hook types a search, picks row 0
 * and returns the dialog result that choose() acts on. Both tests seed the same three suppliers
 * with addSuppliers, and the second also checks that choosing leaves cim and cginm empty.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include "masterdata/sgys_form.h"
#include "masterdata/supplier_finder.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

namespace {

// Inserts one gys row with bound parameters, so a name such as 100%纯铜厂 reaches the table verbatim
// rather than as SQL text.
void addSupplier(Db& db, const char* code, const char* name, const char* address, const char* phone,
                 const char* pinyin) {
    db.exec(QStringLiteral("INSERT INTO gys (编号, 名称, 地址, 电话, 拼音) VALUES (:c, :n, :a, :p, :py)"),
            {{QStringLiteral("c"), QString::fromUtf8(code)},
             {QStringLiteral("n"), QString::fromUtf8(name)},
             {QStringLiteral("a"), QString::fromUtf8(address)},
             {QStringLiteral("p"), QString::fromUtf8(phone)},
             {QStringLiteral("py"), QString::fromUtf8(pinyin)}});
}

// Rows go in out of code order (G02, G01, G03), so a sorted expected list shows that the finder
// orders by 编号 and not by insertion.
void addSuppliers(Db& db) {
    addSupplier(db, "G02", "华南五金", "广州天河路1号", "020-8888", "hnwj");
    addSupplier(db, "G01", "东莞塑胶", "东莞长安镇", "0769-5555", "dgsj");
    // The % in this name lets the search cases tell a literal percent sign from a LIKE wildcard:
    // only G03 may match it.
    addSupplier(db, "G03", "100%纯铜厂", "佛山", "0757-1234", "cxc");
}

// Runs the statement and collects 编号 in result order, so each comparison also checks ordering.
QStringList codes(Db& db, const Statement& s) {
    QStringList out;
    for (const Row& r : db.rows(s))
        out << r.text(QStringLiteral("编号"));
    return out;
}

} // namespace

TEST(SupplierFinder, SearchesCodeNameAddressPhoneAndPinyin) {
    TempDb t;
    Db& db = t.db();
    addSuppliers(db);
    EXPECT_EQ(codes(db, SupplierFinderAll()), (QStringList{"G01", "G02", "G03"}));
    struct Case {
        const char* text;
        QStringList found;
    };
    // An empty text returns all three rows. g02 and HNWJ differ in letter case from the stored
    // code and pinyin yet must still match. % finds only the row that contains it.
    const Case cases[] = {
        {"", {"G01", "G02", "G03"}}, {"g02", {"G02"}},  {"五金", {"G02"}}, {"长安", {"G01"}},
        {"0769", {"G01"}},           {"HNWJ", {"G02"}}, {"%", {"G03"}},    {"无此", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codes(db, SupplierFinderSearch(db.dialect(), QString::fromUtf8(c.text))), c.found)
            << c.text;
}

// The finder hands the double-clicked supplier to a purchase ("pin") or a receipt ("cin") header;
// it writes nothing itself.
TEST(SupplierFinder, ChoosesForBothPurchaseModes) {
    TempDb t;
    Db& db = t.db();
    addSuppliers(db);
    ScriptedDialogs dialogs;
    SgysForm finder(db);
    // Both modes run the same script, and the label named op must show the mode string passed to
    // choose.
    for (const QString& mode : {SupplierFinderMode::goodsPurchase, SupplierFinderMode::materialReceipt}) {
        // The hook runs when the form goes modal, and its return value becomes the dialog's
        // result.
        dialogs.onModal([&](QDialog* d) {
            auto* form = qobject_cast<SgysForm*>(d);
            EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("op"))->text(), mode);
            EXPECT_TRUE(form->findChild<QLineEdit*>(QStringLiteral("lckh"))->text().isEmpty());
            if (mode == SupplierFinderMode::goodsPurchase && QDir().mkpath(QStringLiteral("/work/shots/cg")))
                form->grab().save(QStringLiteral("/work/shots/cg/sgysform.png"));
            // Typing 塑胶 leaves only G01 in the list before row 0 is chosen, so the expected code
            // proves the search filtered the grid.
            form->findChild<QLineEdit*>(QStringLiteral("lckh"))->setText(QStringLiteral("塑胶"));
            form->chooseRow(0);
            return form->result();
        });
        const std::optional<SgysForm::Supplier> s = finder.choose(mode, QPoint(400, 300));
        ASSERT_TRUE(s.has_value()) << mode.toStdString();
        EXPECT_EQ(s->code, QStringLiteral("G01"));
        EXPECT_EQ(s->name, QStringLiteral("东莞塑胶"));
    }
    // Closing without a choice, or a mode no header takes: nothing.
    dialogs.onModal([](QDialog* d) {
        // A row is chosen but the dialog is then rejected, so a selection without acceptance must
        // still yield no supplier.
        qobject_cast<SgysForm*>(d)->chooseRow(0);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(finder.choose(QStringLiteral("other"), QPoint(400, 300)).has_value());
    // Both header tables stay empty, confirming that choose only returns a value and writes
    // nothing.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM cim")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM cginm")).toInt(), 0);
}
