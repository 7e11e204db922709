#pragma once

#include <QString>

#include "data/db.h"
#include "masterdata/tick_set_model.h"

// The material chooser (选择材料) of the bill of materials: the raw materials (sp) that no
// supplier has been named for in the supplier prices (gysdj), to be ticked and added to a BOM
// header as material lines. The list and its ticks belong to this workstation's chooser; the
// shared table the chooser once rebuilt at every showing is not used, so two workstations never
// clear each other's list.

// The materials offered: no gysdj row of their 商品编号 names a supplier; when the trimmed text
// is not empty, only those whose 商品编号 or 名称 contain it. By 商品编号.
Statement MaterialChooserFilter(const SqlDialect& dialect, const QString& text);
// The keys (sp.编号) of the materials that list shows for this text: "全选" ticks them.
QList<QVariant> MaterialKeys(Db& db, const QString& text);

// The chooser's list: 选择, 商品编号, 名称, 规格型号, 单位, 进价 with this workstation's ticks.
class MaterialChooserModel : public TickSetModel {
    Q_OBJECT
public:
    explicit MaterialChooserModel(Db& db, QObject* parent = nullptr);
    bool search(const QString& text);
};

// "确定&T": one material line (pfd: 原料编号, 原料名称, 数量 1) of the BOM header bomId for each of
// these materials (sp.编号), by material code; a material already on the BOM gets a second line.
// One transaction. Returns the number of lines added; 0 when the header does not exist (nothing
// added). Throws DbError (nothing added then).
int AddMaterialsToBom(Db& db, qint64 bomId, const QList<qint64>& materialKeys);
