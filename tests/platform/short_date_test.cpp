/*
 * Checks that ShortDate::parse accepts a year, month and day joined by slashes, dashes, dots or
 * 年月日, with spaces around them. It also checks that parse rejects impossible days, missing parts,
 * two-digit years and empty text, and that ShortDate::text writes the date back without leading
 * zeros. With the clock frozen, it checks that the picker from FormWidgets::datePicker opens on
 * the box's date or a day some days back, and writes a clicked day into the box.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

#include "platform/clock.h"
#include "platform/form_widgets.h"
#include "platform/short_date.h"

namespace {

TEST(ShortDateTest, ParsesTheFormsADateBoxTakes) {
    // Each input text is paired with its expected parse; nullopt means the text is rejected.
    const struct {
        const char* text;
        std::optional<QDate> date;
    } cases[] = {
        {"2026/3/5", QDate(2026, 3, 5)},
        {"2026-03-05", QDate(2026, 3, 5)},
        {"2026.3.5", QDate(2026, 3, 5)},
        {" 2026 年 3 月 5 日 ", QDate(2026, 3, 5)},
        {"2026/2/30", std::nullopt}, // no such day
        {"2026/3", std::nullopt},
        {"26/3/5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortDate::parse(QString::fromUtf8(c.text)), c.date) << c.text;
    EXPECT_EQ(ShortDate::text(QDate(2026, 3, 5)), QStringLiteral("2026/3/5"));
    EXPECT_EQ(ShortDate::text(QDate(2026, 12, 15)), QStringLiteral("2026/12/15"));
}

class DatePickerTest : public ::testing::Test {
protected:
    // A fixed clock makes "days back" repeatable: 2026-04-10 less 30 days is 2026-03-11, the date
    // every case without a usable box date expects.
    void SetUp() override { Clock::setFixed(QDateTime(QDate(2026, 4, 10), QTime(9, 0))); }
    // Clears the fixed time so that later tests see the real clock.
    void TearDown() override { Clock::clearFixed(); }
};

TEST_F(DatePickerTest, OpensOnTheBoxOrDaysBackAndWritesTheClickedDay) {
    QWidget panel;
    auto* box = new QLineEdit(&panel);
    // The last argument, 30, is the number of days back the calendar opens on when the box holds
    // no valid date.
    QToolButton* button =
        FormWidgets::datePicker(QStringLiteral("fd"), QStringLiteral("选择开始日期"), box, 30);
    EXPECT_EQ(button->parentWidget(), &panel);
    EXPECT_EQ(button->objectName(), QStringLiteral("fd"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("选择开始日期"));
    EXPECT_EQ(button->arrowType(), Qt::DownArrow);
    // The calendar is a child of the panel, named after the button's object name with "_calendar"
    // added.
    auto* calendar = panel.findChild<QCalendarWidget*>(QStringLiteral("fd_calendar"));
    ASSERT_NE(calendar, nullptr);
    QMenu* menu = button->menu();
    ASSERT_NE(menu, nullptr);
    panel.show();

    // The date the calendar opens on: the box's own while it holds one, else 30 days back.
    const struct {
        const char* box;
        QDate opens;
    } cases[] = {
        {"", QDate(2026, 3, 11)},
        {"2025年12月31日", QDate(2025, 12, 31)},
        {"2026/4/31", QDate(2026, 3, 11)}, // no such day
        {"12月", QDate(2026, 3, 11)},
    };
    for (const auto& c : cases) {
        box->setText(QString::fromUtf8(c.box));
        // Opening the menu is what sets the calendar's date, so each case pops it up again after
        // changing the box.
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        EXPECT_EQ(calendar->selectedDate(), c.opens) << c.box;
        EXPECT_EQ(calendar->yearShown(), c.opens.year()) << c.box;
        EXPECT_EQ(calendar->monthShown(), c.opens.month()) << c.box;
        // Closing the menu between cases makes each popup start again from the box's new text.
        menu->close();
    }

    // A clicked day goes into the box and the calendar closes.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    ASSERT_TRUE(menu->isVisible());
    // Emitting the calendar's clicked signal takes the same path as a user clicking a day.
    Q_EMIT calendar->clicked(QDate(2026, 3, 2));
    // The box receives the ShortDate::text form, with no leading zero on the month or day.
    EXPECT_EQ(box->text(), QStringLiteral("2026/3/2"));
    EXPECT_FALSE(menu->isVisible());
}

} // namespace
