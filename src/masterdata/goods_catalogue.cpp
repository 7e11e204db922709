#include "masterdata/goods_catalogue.h"

#include <QStringList>

#include "data/numeric.h"
#include "masterdata/goods_list_model.h"
#include "masterdata/pinyin.h"

QString goodsTable(GoodsKind kind) {
    return kind == GoodsKind::Products ? QStringLiteral("cp") : QStringLiteral("sp");
}

GoodsListStatement GoodsListQuery(const SqlDialect& dialect, const QString& searchText, const QString& orderField,
                                  Qt::SortOrder order, const QList<qint64>& onlyKeys) {
    GoodsListStatement s;
    QString keys;
    if (!onlyKeys.isEmpty()) {
        QStringList names;
        for (int i = 0; i < onlyKeys.size(); ++i) {
            const QString name = QStringLiteral("k%1").arg(i);
            names << QLatin1Char(':') + name;
            s.params.insert(name, onlyKeys[i]);
        }
        keys = QStringLiteral("\"编号\" IN (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (searchText.isEmpty() && !keys.isEmpty())
        s.tail = QStringLiteral("WHERE ") + keys + QLatin1Char(' ');
    if (!searchText.isEmpty()) {
        const std::pair<const char*, const char*> columns[] = {
            {"商品编号", "bm"}, {"名称", "mc"}, {"类别", "lb"}, {"规格型号", "xh"},
            {"单位", "dw"},     {"拼音码", "pym"}, {"五笔码", "wbm"},
        };
        QStringList parts;
        const QString pattern = SqlDialect::containsPattern(searchText);
        for (const auto& [column, param] : columns) {
            parts << QLatin1Char('(') +
                         dialect.likeNoCase(QString::fromUtf8(column), QString::fromLatin1(param)) +
                         QLatin1Char(')');
            s.params.insert(QString::fromLatin1(param), pattern);
        }
        s.tail = QStringLiteral("WHERE (") + parts.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
        if (!keys.isEmpty())
            s.tail += QStringLiteral("AND ") + keys + QLatin1Char(' ');
    }
    // The field is one of the grid's own column names; a quote would end the identifier.
    const QString field = orderField.isEmpty() || orderField.contains(QLatin1Char('"')) ? QStringLiteral("商品编号")
                                                                                        : orderField;
    const QString direction = order == Qt::DescendingOrder ? QStringLiteral(" DESC") : QString();
    s.tail += QStringLiteral("ORDER BY ") + SqlDialect::quoteIdentifier(field) + direction;
    if (field != QStringLiteral("编号"))
        s.tail += QStringLiteral(", \"编号\"") + direction;
    return s;
}

void ApplyGoodsPinyin(GoodsListModel& list, int row) {
    const QVariant name = list.value(row, QStringLiteral("名称"));
    if (name.isNull() || !name.isValid())
        return;
    list.setValue(row, QStringLiteral("拼音码"), PinyinCode(name.toString()));
}

QByteArray GoodsPicture(Db& db, GoodsKind kind, const QVariant& number) {
    if (number.isNull() || !number.isValid())
        return {};
    return db
        .scalar(QStringLiteral("SELECT 商品图标 FROM ") + SqlDialect::quoteIdentifier(goodsTable(kind)) + QStringLiteral(" WHERE 编号 = :bh"),
                {{QStringLiteral("bh"), number}})
        .toByteArray();
}

void DeleteAllGoods(Db& db, GoodsKind kind) {
    db.transaction([&] { db.exec(QStringLiteral("DELETE FROM ") + SqlDialect::quoteIdentifier(goodsTable(kind))); });
}

void DeleteCustomerPrices(Db& db, const QString& goodsCode) {
    db.transaction([&] {
        db.exec(QStringLiteral("DELETE FROM khdj WHERE 商品编号 = :spno"), {{QStringLiteral("spno"), goodsCode}});
    });
}

QString ChooserTable(GoodsKind kind, const QString& mode) {
    const bool products = kind == GoodsKind::Products;
    if (mode == ChooserMode::workingList)
        return products ? QString() : QStringLiteral("cust_sp");
    if (mode == ChooserMode::returns)
        return products ? QString() : QStringLiteral("thd");
    if (mode == ChooserMode::purchase)
        return products ? QStringLiteral("cid") : QStringLiteral("cgind");
    if (mode == ChooserMode::bom)
        return products ? QStringLiteral("pfm") : QStringLiteral("pfd");
    return {};
}

std::optional<double> LooseUnitPrice(const QVariant& price, const QVariant& unitQuantity) {
    const double perUnit = numOrZero(unitQuantity);
    if (unitQuantity.isNull() || !unitQuantity.isValid() || perUnit == 0)
        return std::nullopt;
    return RoundTo(static_cast<long double>(numOrZero(price)) / perUnit, 2);
}

ChosenColumns ChosenValues(GoodsKind kind, const QString& mode, const Row& goods, const ChooserTarget& target) {
    const QString table = ChooserTable(kind, mode);
    ChosenColumns out;
    auto copy = [&](const char* to, const char* from) {
        out.append({QString::fromUtf8(to), goods.value(QString::fromUtf8(from))});
    };
    if (table == QLatin1String("cust_sp")) {
        out.append({QStringLiteral("客户名称"), target.customerName});
        out.append({QStringLiteral("psid"), target.psid});
        for (const char* c : {"商品编号", "名称", "类别", "规格型号", "单位", "售价", "产地"})
            copy(c, c);
        const QVariant perUnit = goods.value(QStringLiteral("单位数量"));
        if (const std::optional<double> loose = LooseUnitPrice(goods.value(QStringLiteral("售价")), perUnit)) {
            out.append({QStringLiteral("散数单价"), *loose});
            out.append({QStringLiteral("单位数量"), perUnit});
        }
        copy("含税单价", "含税单价");
    } else if (table == QLatin1String("thd")) {
        out.append({QStringLiteral("单据编号"), target.documentNumber});
        for (const char* c : {"商品编号", "名称", "类别", "规格型号", "单位", "售价", "折扣", "产地"})
            copy(c, c);
    } else if (table == QLatin1String("cid") || table == QLatin1String("cgind")) {
        const bool receipt = table == QLatin1String("cgind");
        out.append({receipt ? QStringLiteral("订单号") : QStringLiteral("单据编号"), target.documentNumber});
        copy(receipt ? "产品编号" : "商品编号", "商品编号");
        copy("产品名称", "名称");
        copy("类别", "类别");
        copy("规格", "规格型号");
        copy("单位", "单位");
        copy("单价", "进价");
        copy("折扣", "折扣");
        copy("产地", "产地");
    } else if (table == QLatin1String("pfm")) {
        copy("编号", "商品编号");
        copy("名称", "名称");
        copy("型号", "规格型号");
    } else if (table == QLatin1String("pfd")) {
        out.append({QStringLiteral("idn"), target.bomId});
        copy("原料编号", "商品编号");
        copy("原料名称", "名称");
    }
    return out;
}

bool IsInWorkingList(Db& db, const QString& goodsCode, const QString& customerName) {
    return db
        .first(QStringLiteral("SELECT 商品编号 FROM cust_sp WHERE (商品编号 = :spno) AND (客户名称 = :kf)") +
                   db.dialect().limit(1),
               {{QStringLiteral("spno"), goodsCode}, {QStringLiteral("kf"), customerName}})
        .has(QStringLiteral("商品编号"));
}

QVariant WriteChosenGoods(Db& db, GoodsKind kind, const QString& mode, const Row& goods,
                          const ChooserTarget& target) {
    const QString table = ChooserTable(kind, mode);
    if (table.isEmpty())
        return {};
    if (table == QLatin1String("cust_sp") && target.customerName.isEmpty())
        return {};
    if (table == QLatin1String("pfd") && target.bomId == 0)
        return {};
    const ChosenColumns values = ChosenValues(kind, mode, goods, target);
    QStringList names;
    QStringList holders;
    QStringList sets;
    Params params;
    for (int i = 0; i < values.size(); ++i) {
        const QString holder = QStringLiteral("v%1").arg(i);
        names << SqlDialect::quoteIdentifier(values.at(i).first);
        holders << QLatin1Char(':') + holder;
        sets << names.last() + QStringLiteral(" = :") + holder;
        params.insert(holder, values.at(i).second);
    }
    QVariant key;
    db.transaction([&] {
        if (table == QLatin1String("pfm") && target.bomId != 0) {
            params.insert(QStringLiteral("idn"), target.bomId);
            db.exec(QStringLiteral("UPDATE pfm SET ") + sets.join(QStringLiteral(", ")) +
                        QStringLiteral(" WHERE idn = :idn"),
                    params);
            key = target.bomId;
            return;
        }
        key = db.lastInsertId(QStringLiteral("INSERT INTO ") + SqlDialect::quoteIdentifier(table) + QStringLiteral(" (") +
                                  names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                  holders.join(QStringLiteral(", ")) + QLatin1Char(')'),
                              params);
    });
    return key;
}
