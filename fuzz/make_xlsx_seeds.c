/* Writes seed workbooks for fuzz_xlsx with libxlsxwriter: texts (shared strings), numbers,
   dates, booleans, formulas, several sheets and rich strings. */
#include <stdio.h>
#include <xlsxwriter.h>

/* Writes a header of six titles in sheet row 0 and then data rows 1 to rows; with rows 0 only the
   header is written. */
static void fill(lxw_workbook* wb, lxw_worksheet* ws, int rows) {
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00");
    worksheet_write_string(ws, 0, 0, "编号", NULL);
    worksheet_write_string(ws, 0, 1, "客户名称", NULL);
    worksheet_write_string(ws, 0, 2, "金额", NULL);
    worksheet_write_string(ws, 0, 3, "日期", NULL);
    worksheet_write_string(ws, 0, 4, "含税", NULL);
    worksheet_write_string(ws, 0, 5, "合计", NULL);
    for (int r = 1; r <= rows; ++r) {
        char code[32];
        snprintf(code, sizeof code, "K%04d", r);
        worksheet_write_string(ws, r, 0, code, NULL);
        /* Odd rows get plain text and even rows a line break, the text _x000D_ and quotes, so both
           kinds of text reach the reader. */
        worksheet_write_string(ws, r, 1, r % 2 ? "广州市天河区五金店" : "line\nbreak _x000D_ \"quoted\"", NULL);
        worksheet_write_number(ws, r, 2, r * 3.3, money);
        /* Month stays in 1 to 12 and day in 1 to 28, so every date exists; for r 13 it is
           2026-02-14 at 13:00. */
        lxw_datetime dt = {2026, 1 + r % 12, 1 + r % 28, r % 24, 0, 0};
        worksheet_write_datetime(ws, r, 3, &dt, date);
        worksheet_write_boolean(ws, r, 4, r % 2, NULL);
        char formula[32];
        /* Zero-based row r is row r+1 in A1 notation, so the formula doubles its own row's amount
           and the stored result matches it: r 1 gives =C2*2 with 6.6. */
        snprintf(formula, sizeof formula, "=C%d*2", r + 1);
        worksheet_write_formula_num(ws, r, 5, formula, NULL, r * 6.6);
    }
}

static void book(const char* dir, const char* name, int rows, int sheets) {
    char path[512];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    lxw_workbook_options options = {0};
    options.constant_memory = LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(path, &options);
    for (int s = 0; s < sheets; ++s) {
        char sheet[32];
        /* The first sheet's name has no %d, so the extra argument is ignored; later sheets become
           Sheet2, Sheet3 and so on. */
        snprintf(sheet, sizeof sheet, s == 0 ? "客户资料" : "Sheet%d", s + 1);
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet);
        fill(wb, ws, rows);
        if (s == 0) {
            lxw_format* bold = workbook_add_format(wb);
            format_set_bold(bold);
            lxw_rich_string_tuple a = {.format = bold, .string = "加粗"};
            lxw_rich_string_tuple b = {.format = NULL, .string = "普通"};
            lxw_rich_string_tuple* parts[] = {&a, &b, NULL};
            /* The rich string goes one row under the last data row, in the name column; in
               empty.xlsx that is row 1, straight under the header. */
            worksheet_write_rich_string(ws, rows + 1, 1, parts, NULL);
        }
    }
    /* A failed write is only reported, and main still returns 0. */
    if (workbook_close(wb) != LXW_NO_ERROR)
        fprintf(stderr, "could not write %s\n", path);
}

int main(int argc, char** argv) {
    const char* dir = argc > 1 ? argv[1] : ".";
    /* One sheet of three rows, three sheets of five, a header-only sheet, and one of 200 rows. */
    book(dir, "small.xlsx", 3, 1);
    book(dir, "sheets.xlsx", 5, 3);
    book(dir, "empty.xlsx", 0, 1);
    book(dir, "rows200.xlsx", 200, 1);
    return 0;
}
