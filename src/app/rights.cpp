/*
 * Holds the fixed table of main-window launchers and the refusal texts they use. Each launcher
 * pairs a control id with its caption, the right class it needs, a refusal text, its target and
 * how the target is shown. all() builds the table once in a function-local static and hands out a
 * reference, so pointers returned by find() stay valid for the program's life. find() scans the
 * table in order and returns the first entry whose id or alias matches.
 */
#include "app/rights.h"

namespace Launchers {

// Each refusal text is built anew on every call; the table copies it once, when it is first built.
QString refusedGeneral() {
    return QStringLiteral("您没有权限使用此功能！");
}
QString refusedGoods() {
    return QStringLiteral("管理权限才能打开产品资料！");
}
QString refusedCustomers() {
    return QStringLiteral("管理权限用户才能打开客户资料!");
}
QString refusedUsers() {
    return QStringLiteral("管理权限用户才能打开用户管理!");
}
QString refusedSettings() {
    return QStringLiteral("管理权限用户才能打开系统设置!");
}
QString refusedInterface() {
    return QStringLiteral("管理权限才能打开界面设置!");
}

const QList<Launcher>& all() {
    using K = LaunchKind;
    using C = RightClass;
    // L converts the UTF-8 literals to QString and moves the alias list into the Launcher. The
    // refusal comes in as a QString because it is either a refused* result or none.
    auto L = [](const char* id, const char* caption, C cls, const QString& refusal, const char* window,
                K kind, QStringList aliases = {}) {
        return Launcher{
            QString::fromUtf8(id), QString::fromUtf8(caption), cls, refusal, QString::fromUtf8(window), kind,
            std::move(aliases)};
    };
    // none is the empty refusal given to entries of class None.
    const QString none;
    // The static is initialised on the first call only, so L and none serve just that one build;
    // every later call returns the same list.
    static const QList<Launcher> entries = {
        // Start page tiles, with the toolbar buttons that share their action.
        L("B1", "打印送货单", C::None, none, "p2", K::Page),
        L("B2", "客户对账单", C::B, refusedGeneral(), "tj_Form", K::Modal,
          {QStringLiteral("Label24"), QStringLiteral("Image3")}),
        L("B3", "退货", C::None, none, "thForm", K::Modal),
        L("B4", "收款", C::B, refusedGeneral(), "SkForm", K::Modal),
        L("B5", "采购单(商品)", C::None, none, "cpinForm", K::Modal),
        L("B6", "商品资料", C::B, refusedGoods(), "cpForm", K::Modal),
        L("B7", "客户", C::A, refusedCustomers(), "custForm", K::Modeless, {QStringLiteral("kh")}),
        L("B8", "供应商", C::None, none, "gysForm", K::Modal),
        L("B9", "用户管理", C::A, refusedUsers(), "epassForm", K::Modeless, {QStringLiteral("yh")}),
        L("B10", "系统设置", C::A, refusedSettings(), "xhdwform", K::Modal, {QStringLiteral("xt")}),
        L("B11", "界面设置", C::A, refusedInterface(), "setlm_Form", K::Modal),
        L("B12", "报表设置", C::None, none, "SprnForm", K::Modal),
        L("B13", "销售订单", C::None, none, "xsddForm", K::Modal),
        L("B14", "生产BOM", C::None, none, "pfForm", K::Modal, {QStringLiteral("bom")}),
        L("B15", "原材料", C::B, refusedGoods(), "SpForm", K::Modal, {QStringLiteral("ycl")}),
        L("B16", "采购单(材料)", C::None, none, "cginForm", K::Modal, {QStringLiteral("ycjh")}),
        // Toolbar buttons with actions of their own.
        L("dd", "销售订单", C::None, none, "xsddForm", K::Modal),
        L("jh", "采购商品", C::None, none, "cpinForm", K::Modal),
        L("hlp", "帮 助", C::None, none, "PopupMenu3", K::Popup),
        L("tc", "退出", C::None, none, "Form1", K::Close),
        L("LCBTN", "软件流程、特点", C::None, none, "LC", K::Popup),
        L("SpeedButton1", "切换版本", C::None, none, "bbpop", K::Popup),
        // Statistics page: a picture and a label share each action. The summaries open the
        // statistics window in their report type, each registered under "tj_Form:<type>".
        L("Label25", "送货汇总表(客户)", C::B, refusedGeneral(), "tj_Form:送货统计报表(客户)", K::Modal,
          {QStringLiteral("Image4")}),
        L("Label22", "送货汇总表\n(客户/月份)", C::B, refusedGeneral(), "tj_Form:送货统计报表(客户、月份)",
          K::Modal, {QStringLiteral("Image5")}),
        L("Label27", "送货汇总表(车牌)", C::B, refusedGeneral(), "tj_Form:送货统计报表(车牌)", K::Modal,
          {QStringLiteral("Image6")}),
        L("Label26", "送货汇总表\n(车牌/月份)", C::B, refusedGeneral(), "tj_Form:送货统计报表(车牌、月份)",
          K::Modal, {QStringLiteral("Image2")}),
        L("Label28", "送货汇总表\n(业务员)", C::B, refusedGeneral(), "tj_Form:送货统计报表(业务员)", K::Modal,
          {QStringLiteral("Image7")}),
        L("Label29", "送货汇总表\n(业务员/月份)", C::B, refusedGeneral(),
          "tj_Form:送货统计报表(业务员、月份)", K::Modal, {QStringLiteral("Image8")}),
        L("Label32", "送货汇总表(月份)", C::B, refusedGeneral(), "tj_Form:送货统计报表(月份)", K::Modal,
          {QStringLiteral("Image9")}),
        L("Label36", "送货汇总表\n(产品)", C::B, refusedGeneral(), "tj_Form:送货统计报表(产品)", K::Modal,
          {QStringLiteral("Image12")}),
        L("Label35", "利润统计", C::B, refusedGeneral(), "lrform", K::Modeless, {QStringLiteral("Image11")}),
        L("Label33", "客户账款统计", C::B, refusedGeneral(), "khzkForm", K::Modeless,
          {QStringLiteral("Image16")}),
        L("Label34", "库存报警查询", C::None, none, "kcbjForm", K::Modeless, {QStringLiteral("Image10")}),
        L("sjl", "商品进货对账单", C::None, none, "jhdzForm", K::Modal, {QStringLiteral("sjm")}),
        L("cjl", "材料进货对账单", C::None, none, "cldzForm", K::Modal),
        L("Label40", "销售退货对账单", C::None, none, "thdzForm", K::Modal, {QStringLiteral("Image1")}),
    };
    return entries;
}

// A linear scan that checks each entry's id and aliases together, so an alias listed under two
// entries resolves to the earlier one. Example: find("ycl") reaches B15 through its alias and
// returns the same entry as the tile.
const Launcher* find(const QString& id) {
    for (const Launcher& l : all())
        if (l.id == id || l.aliases.contains(id))
            return &l;
    // Ids matching no entry or alias give nullptr.
    return nullptr;
}

} // namespace Launchers
