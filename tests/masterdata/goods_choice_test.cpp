#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>
#include <QTest>

#include "data/app_context.h"
#include "masterdata/goods_choice.h"
#include "masterdata/goods_fixture.h"
#include "masterdata/goods_form.h"
#include "platform/datagrid.h"
#include "support/scripted_dialogs.h"
#include "support/temp_db.h"

using namespace goodstest;

namespace {

// A consumer the goods windows have never heard of: a label list that takes raw materials. It
// asks before it takes a choice and keeps what it was handed.
class LabelList : public GoodsChoiceSink {
public:
    bool serves(GoodsKind kind) const override { return kind == GoodsKind::Materials; }
    ChosenColumns map(GoodsKind, const Row& goods, const ChooserTarget& target) const override {
        return {{QStringLiteral("标签"), target.documentNumber},
                {QStringLiteral("品名"), goods.value(QStringLiteral("名称"))}};
    }
    bool take(const GoodsChoice& choice, ChooserMessages& messages) override {
        if (!messages.ask(QStringLiteral("加入标签?")))
            return false;
        taken << choice;
        return true;
    }
    QList<GoodsChoice> taken;
};

const QString kLabelMode = QStringLiteral("bqxz");

class GoodsChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        addGoods(db(), QStringLiteral("sp"), {QStringLiteral("M01"), QStringLiteral("塑料粒"), 10.0});
        addGoods(db(), QStringLiteral("sp"), {QStringLiteral("M02"), QStringLiteral("色母"), 8.0});
        addGoods(db(), QStringLiteral("cp"), {QStringLiteral("P01"), QStringLiteral("水杯"), 12.5});
        ctx = std::make_unique<AppContext>(db(), t.folder());
        ctx->settings.load(db());
    }
    // Opens the window of a catalogue as a chooser in a mode and double-clicks a code.
    GoodsForm& chooseIn(GoodsKind kind, const QString& mode, const ChooserTarget& target = {}) {
        if (!form || form->kind() != kind)
            form = std::make_unique<GoodsForm>(*ctx, kind);
        form->prepareChooser(mode, target);
        form->show();
        QApplication::setActiveWindow(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return *form;
    }
    void doubleClick(const QString& code) {
        DataGrid* grid = form->grid();
        int row = -1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->value(r, QStringLiteral("商品编号")).toString() == code)
                row = r;
        ASSERT_GE(row, 0) << code.toStdString();
        QTableView* v = grid->view();
        const QPoint at = v->visualRect(v->model()->index(grid->viewRowOfSourceRow(row), 3)).center();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, at);
    }
    Db& db() { return t.db(); }

    TempDb t;
    ScriptedDialogs dialogs;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<GoodsForm> form;
};

} // namespace

TEST_F(GoodsChoiceTest, ARegisteredConsumerReceivesTheChosenGoods) {
    auto* labels = new LabelList;
    {
        GoodsSinkRegistration registration(kLabelMode, std::unique_ptr<GoodsChoiceSink>(labels));
        ChooserTarget target;
        target.documentNumber = QStringLiteral("L-7");

        // "No" to the consumer's question keeps the chooser open with nothing handed over.
        chooseIn(GoodsKind::Materials, kLabelMode, target);
        dialogs.answerNext(false);
        doubleClick(QStringLiteral("M02"));
        EXPECT_EQ(dialogs.lastText(), QStringLiteral("加入标签?"));
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->choiceWritten());
        EXPECT_TRUE(labels->taken.isEmpty());

        dialogs.answerNext(true);
        doubleClick(QStringLiteral("M02"));
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(form->choiceWritten());
        ASSERT_EQ(labels->taken.size(), 1);
        const GoodsChoice& c = labels->taken.first();
        EXPECT_EQ(c.kind, GoodsKind::Materials);
        EXPECT_EQ(c.mode, kLabelMode);
        EXPECT_FALSE(c.ticked);
        ASSERT_EQ(c.rows.size(), 1);
        EXPECT_EQ(c.goods().text(QStringLiteral("商品编号")), QStringLiteral("M02"));
        EXPECT_EQ(c.goods().num(QStringLiteral("售价")), 8.0);
        EXPECT_EQ(c.target.documentNumber, QStringLiteral("L-7"));
        // The consumer's own mapping travels with the choice.
        ASSERT_EQ(c.values.size(), 2);
        EXPECT_EQ(c.values.at(1).first, QStringLiteral("品名"));
        EXPECT_EQ(c.values.at(1).second.toString(), QStringLiteral("色母"));

        // A catalogue the consumer does not take hands nothing over and asks nothing.
        const qsizetype asked = dialogs.messages().size();
        chooseIn(GoodsKind::Products, kLabelMode);
        doubleClick(QStringLiteral("P01"));
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(form->choiceWritten());
        EXPECT_EQ(dialogs.messages().size(), asked);
        form->reject();
    }
    // Once the consumer is gone, its mode reaches nobody.
    EXPECT_EQ(GoodsChoiceSinks::find(kLabelMode), nullptr);
    chooseIn(GoodsKind::Materials, kLabelMode);
    doubleClick(QStringLiteral("M01"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->choiceWritten());
}

TEST(GoodsChoiceSinks, ARegistrationRemovesOnlyItsOwnSink) {
    auto first = std::make_unique<GoodsSinkRegistration>(kLabelMode, std::make_unique<LabelList>());
    GoodsSinkRegistration second(kLabelMode, std::make_unique<LabelList>());
    EXPECT_EQ(GoodsChoiceSinks::find(kLabelMode), &second.sink());
    first.reset(); // replaced earlier: leaving must not take the newer consumer with it
    EXPECT_EQ(GoodsChoiceSinks::find(kLabelMode), &second.sink());
    // Management (no mode) reaches no consumer.
    EXPECT_EQ(GoodsChoiceSinks::find(QString()), nullptr);
}
