/*
 * Builders for test templates and datasets, plus a helper that collects prepared items by name
 * across pages.
 */
#pragma once

#include <QString>

#include "platform/report/report_engine.h"

// Small builders for report templates in tests.
namespace report_fixture {

inline report::ReportObject text(const QString& name, double x, double y, double w, double h,
                                 const QString& text, const QString& format = QString()) {
    report::ReportObject o;
    o.kind = report::ObjectKind::Text;
    o.name = name;
    o.rect = QRectF(x, y, w, h);
    o.text = text;
    o.displayFormat = format;
    return o;
}

inline report::Band band(report::BandKind kind, double height, QList<report::ReportObject> objects,
                         const QString& dataset = QString()) {
    report::Band b;
    b.kind = kind;
    // The band name comes from its kind, so the name is the display name of the kind.
    b.name = report::bandKindName(kind);
    b.heightMm = height;
    b.dataset = dataset;
    b.objects = objects;
    return b;
}

// A lines dataset of n rows: 商品名称 "产品i", 数量 i, 单价 1.5, 金额 i * 1.5.
inline report::Dataset lines(int n) {
    report::Dataset d;
    d.columns = {QStringLiteral("商品名称"), QStringLiteral("数量"), QStringLiteral("单价"),
                 QStringLiteral("金额")};
    for (int i = 1; i <= n; ++i)
        d.rows.append({QStringLiteral("产品%1").arg(i), i, 1.5, i * 1.5});
    return d;
}

inline report::Dataset header(const QString& customer) {
    report::Dataset d;
    d.columns = {QStringLiteral("客户名称"), QStringLiteral("送货单号")};
    d.rows.append({customer, QStringLiteral("SH20240305-0001")});
    return d;
}

// Every item of that name over all pages, in page order.
inline QList<report::PreparedItem> itemsNamed(const report::PreparedReport& r, const QString& name) {
    QList<report::PreparedItem> found;
    for (const report::PreparedPage& page : r.pages) {
        for (const report::PreparedItem* item : page.itemsNamed(name))
            found.append(*item);
    }
    return found;
}

} // namespace report_fixture
