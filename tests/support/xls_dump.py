#!/usr/bin/python3
"""Reads an .xls workbook with xlrd (formatting info on) and prints what the tests
check as JSON: sheet names, cell values, cell formats, merged ranges, column widths,
row heights, zero display, selection state and print titles."""
import json
import sys

import xlrd


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    styles = {}
    style_list = []

    def style_id(xf_index):
        if xf_index in styles:
            return styles[xf_index]
        xf = book.xf_list[xf_index]
        font = book.font_list[xf.font_index]
        b = xf.border
        entry = {
            "is_style": bool(xf.is_style),
            "h": xf.alignment.hor_align,
            "v": xf.alignment.vert_align,
            "wrap": bool(xf.alignment.text_wrapped),
            "fmt": book.format_map[xf.format_key].format_str,
            "left": b.left_line_style,
            "right": b.right_line_style,
            "top": b.top_line_style,
            "bottom": b.bottom_line_style,
            "font": font.name,
            "font_height": font.height,
            "bold": bool(font.bold),
        }
        styles[xf_index] = len(style_list)
        style_list.append(entry)
        return styles[xf_index]

    sheets = []
    for index, sh in enumerate(book.sheets()):
        values, formats = [], []
        for r in range(sh.nrows):
            row_values, row_formats = [], []
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    row_values.append(cell.value)
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    row_values.append(cell.value)
                else:
                    row_values.append(None)
                row_formats.append(style_id(sh.cell_xf_index(r, c)))
            values.append(row_values)
            formats.append(row_formats)
        titles = None
        name = book.name_and_scope_map.get(("print_titles", index))
        if name is not None:
            area = name.area2d(clipped=False)
            titles = [area[1] + 1, area[2], area[3] + 1, area[4]]
        sheets.append({
            "name": sh.name,
            "values": values,
            "formats": formats,
            "merged": [[rlo + 1, clo + 1, rhi, chi] for (rlo, rhi, clo, chi) in sh.merged_cells],
            "col_widths": {str(c + 1): info.width for c, info in sh.colinfo_map.items()},
            "row_heights": {str(r + 1): [info.height, info.height_mismatch] for r, info in sh.rowinfo_map.items()},
            "show_zeros": bool(sh.show_zero_values),
            "selected": bool(sh.sheet_selected),
            "active": bool(sh.sheet_visible),
            "print_titles": titles,
        })
    json.dump({"codepage": book.codepage, "biff": book.biff_version, "styles": style_list, "sheets": sheets},
              sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
