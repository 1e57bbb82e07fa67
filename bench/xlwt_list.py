#!/usr/bin/python3
"""The benchmark's project list written with python3-xlwt: the same cells and
formats as xls_bench.cpp writes with our writer (xlwt has no print titles).
Prints the seconds spent and the peak memory in KiB."""
import resource
import sys
import time

import xlwt

ROWS, COLS = 10000, 22


def cell(i, j):
    if j < 10:
        return "项目%d-%d" % (i, j) if j % 2 == 0 else "Unit %d 研究所" % (i % 97)
    if j < 18:
        return round((i * 37 + j) % 100000 / 100.0, 2)
    if j < 20:
        return i % 50 + j
    return "2021-%02d-%02d" % (i % 12 + 1, i % 28 + 1)


def main(path):
    start = time.perf_counter()
    last_row = 3 + ROWS
    styles = {}

    def style(kind, r, c):
        top = 5 if r == 2 else 1
        bottom = 5 if r == last_row else 1
        left = 5 if c == 1 else 1
        right = 5 if c == COLS else 1
        key = (kind, top, bottom, left, right)
        if key not in styles:
            st = xlwt.XFStyle()
            st.font.name = "宋体"
            st.font.height = 220
            al = xlwt.Alignment()
            al.vert = xlwt.Alignment.VERT_CENTER
            al.wrap = 1
            al.horz = {"text": 1, "dec": 3, "int": 2, "date": 2, "head": 2}[kind]
            st.alignment = al
            b = xlwt.Borders()
            b.top, b.bottom, b.left, b.right = top, bottom, left, right
            st.borders = b
            if kind == "dec":
                st.num_format_str = "#,##0.00"
            styles[key] = st
        return styles[key]

    book = xlwt.Workbook(encoding="utf-8")
    ws = book.add_sheet("项目列表")
    title = xlwt.easyxf("font: name 宋体, height 220; align: horiz center, vert center, wrap on")
    ws.write_merge(0, 0, 0, COLS - 1, "2021年度项目汇总", title)
    for j in range(COLS):
        c = j + 1
        if 10 <= j < 18:
            if j % 2 == 0:
                ws.write_merge(1, 1, j, j + 1, "经费安排%d" % (j // 2), style("head", 2, c))
            ws.write(2, j, "年度%d" % j, style("head", 3, c))
        else:
            ws.write_merge(1, 2, j, j, "列%d" % j, style("head", 2, c))
    for i in range(1, ROWS + 1):
        r = 3 + i
        for j in range(COLS):
            v = cell(i, j)
            kind = "text" if j < 10 else "dec" if j < 18 else "int" if j < 20 else "date"
            ws.write(r - 1, j, v, style(kind, r, j + 1))
    for r in range(last_row):
        row = ws.row(r)
        row.height_mismatch = True
        row.height = 1000
    for j in range(COLS):
        ws.col(j).width = 256 * (10 + j % 5)
    ws.portrait = False
    ws.fit_num_pages = 1
    ws.fit_width_to_pages = 1
    ws.fit_height_to_pages = 0
    # xlwt's footer setter cannot take non-ASCII text under Python 3; its record can.
    ws._Worksheet__footer_str = "&C第 &P 页，共 &N 页"
    ws.show_zero_values = 0
    book.save(path)
    seconds = time.perf_counter() - start
    print("%.3f %d" % (seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))


if __name__ == "__main__":
    main(sys.argv[1])
