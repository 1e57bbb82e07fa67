#!/usr/bin/python3
"""Opens an .xls workbook with LibreOffice (headless) and prints, as JSON, what
xlrd cannot show: per sheet the print titles, orientation, fit-to-page, footer,
zero display and active cell as LibreOffice read them (through an .xlsx export),
and the page count and page texts of a PDF export (title rows repeated, footer).

Usage: /usr/bin/python3 scripts/xls_libreoffice_check.py FILE.xls
Needs libreoffice-calc-nogui and poppler-utils."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile


def convert(src, fmt, out_dir, profile):
    subprocess.run(["soffice", "--headless", "--norestore", "-env:UserInstallation=file://" + profile,
                    "--convert-to", fmt, "--outdir", out_dir, src],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    path = os.path.join(out_dir, os.path.splitext(os.path.basename(src))[0] + "." + fmt)
    if not os.path.exists(path):
        raise SystemExit("LibreOffice could not convert " + src + " to " + fmt)
    return path


def attr(xml, tag, name):
    m = re.search(r"<%s\b[^>]*\b%s=\"([^\"]*)\"" % (tag, name), xml)
    return m.group(1) if m else None


def main(path):
    work = tempfile.mkdtemp(prefix="xlscheck")
    try:
        profile = os.path.join(work, "profile")
        src = os.path.join(work, "book.xls")
        shutil.copy(path, src)
        xlsx = convert(src, "xlsx", work, profile)
        result = {"sheets": []}
        with zipfile.ZipFile(xlsx) as z:
            workbook = z.read("xl/workbook.xml").decode("utf-8")
            names = re.findall(r"<sheet\b[^>]*name=\"([^\"]*)\"", workbook)
            titles = dict(re.findall(r"<definedName[^>]*localSheetId=\"(\d+)\"[^>]*name=\"_xlnm.Print_Titles\"[^>]*>([^<]*)<", workbook))
            for i, name in enumerate(names):
                xml = z.read("xl/worksheets/sheet%d.xml" % (i + 1)).decode("utf-8")
                footer = re.search(r"<oddFooter>([^<]*)</oddFooter>", xml)
                result["sheets"].append({
                    "name": name,
                    "print_titles": titles.get(str(i)),
                    "orientation": attr(xml, "pageSetup", "orientation"),
                    "paper": attr(xml, "pageSetup", "paperSize"),
                    "fit_width": attr(xml, "pageSetup", "fitToWidth"),
                    "fit_height": attr(xml, "pageSetup", "fitToHeight"),
                    "fit_to_page": attr(xml, "pageSetUpPr", "fitToPage"),
                    "footer": footer.group(1).replace("&amp;", "&") if footer else None,
                    "show_zeros": attr(xml, "sheetView", "showZeros"),
                    "active_cell": attr(xml, "selection", "activeCell"),
                    "merged": len(re.findall(r"<mergeCell ", xml)),
                    "margins": {k: attr(xml, "pageMargins", k) for k in ("left", "right", "top", "bottom", "header", "footer")},
                })
        pdf = convert(src, "pdf", work, profile)
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
        result["pdf_pages"] = int(re.search(r"Pages:\s+(\d+)", info).group(1))
        size = re.search(r"Page size:\s+([\d.]+) x ([\d.]+)", info)
        result["pdf_landscape"] = float(size.group(1)) > float(size.group(2))
        pages = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, check=True).stdout.split("\f")
        result["pdf_page_texts"] = [p for p in pages if p.strip()]
        json.dump(result, sys.stdout, ensure_ascii=False)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1])
