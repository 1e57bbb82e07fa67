/*
 * Runs an outside Python reader over a workbook once, in the constructor, and keeps its JSON
 * output as the root object that every accessor queries afresh. Each per-sheet accessor goes
 * through Sheet(), which picks the sheet object by index from the "sheets" array. A missing sheet,
 * row or key comes back as an undefined JSON value, so accessors return zero, false, empty or an
 * invalid QVariant rather than failing. Row and column arguments are 1-based and shifted by one
 * before indexing the JSON arrays, while the width and height maps are keyed by the numbers passed
 * in, unchanged.
 */
#include "XlsReadBack.h"

#include <QJsonDocument>
#include <QProcess>
#include <algorithm>

TXlsReadBack::TXlsReadBack(const QString& path)
{
    QProcess p;
    // The script path is fixed at build time through KELVARA_TEST_SUPPORT_DIR, and
    // waitForFinished(-1) waits with no timeout, so the constructor returns only once the script
    // has ended.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KELVARA_TEST_SUPPORT_DIR "/xls_dump.py"), path});
    p.waitForFinished(-1);
    const QByteArray out = p.readAllStandardOutput();
    // Standard output is read before the status check. On a crash or a non-zero exit the script's
    // stderr becomes the error, falling back to QProcess's own error text when stderr is empty,
    // and m_root stays empty.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QString::fromUtf8(p.readAllStandardError());
        if (m_error.isEmpty())
            m_error = p.errorString();
        return;
    }
    QJsonParseError err;
    // On a parse failure fromJson gives a null document, so m_root is an empty object and Error()
    // carries the parser's message.
    m_root = QJsonDocument::fromJson(out, &err).object();
    if (err.error != QJsonParseError::NoError)
        m_error = err.errorString();
}

QJsonObject TXlsReadBack::Sheet(int sheet) const { return m_root.value("sheets").toArray().at(sheet).toObject(); }

QStringList TXlsReadBack::SheetNames() const
{
    QStringList names;
    for (const QJsonValue& s : m_root.value("sheets").toArray())
        names << s.toObject().value("name").toString();
    return names;
}

int TXlsReadBack::SheetIndex(const QString& name) const { return int(SheetNames().indexOf(name)); }

int TXlsReadBack::Rows(int sheet) const { return int(Sheet(sheet).value("values").toArray().size()); }

int TXlsReadBack::Cols(int sheet) const
{
    const QJsonArray rows = Sheet(sheet).value("values").toArray();
    return rows.isEmpty() ? 0 : int(rows.at(0).toArray().size());
}

QVariant TXlsReadBack::Value(int row, int col, int sheet) const
{
    // Row 1, column 1 reads values[0][0]. A row or column of 0 or past the end gives an undefined
    // value, which falls through to the invalid QVariant, as do JSON nulls and booleans.
    const QJsonValue v = Sheet(sheet).value("values").toArray().at(row - 1).toArray().at(col - 1);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return v.toDouble();
    return {};
}

TXlsCellFormat TXlsReadBack::Format(int row, int col, int sheet) const
{
    // A cell with no integer format entry yields id -1, so the style lookup misses and every field
    // keeps its TXlsCellFormat default.
    const int id = Sheet(sheet).value("formats").toArray().at(row - 1).toArray().at(col - 1).toInt(-1);
    const QJsonObject s = m_root.value("styles").toArray().at(id).toObject();
    TXlsCellFormat f;
    f.h = s.value("h").toInt();
    f.v = s.value("v").toInt();
    f.wrap = s.value("wrap").toBool();
    f.fmt = s.value("fmt").toString();
    f.left = s.value("left").toInt();
    f.right = s.value("right").toInt();
    f.top = s.value("top").toInt();
    f.bottom = s.value("bottom").toInt();
    f.font = s.value("font").toString();
    f.fontHeight = s.value("font_height").toInt();
    f.bold = s.value("bold").toBool();
    f.isStyle = s.value("is_style").toBool();
    return f;
}

QString TXlsReadBack::RangeText(int r1, int c1, int r2, int c2) { return QStringLiteral("R%1C%2:R%3C%4").arg(r1).arg(c1).arg(r2).arg(c2); }

QStringList TXlsReadBack::Merged(int sheet) const
{
    QStringList out;
    for (const QJsonValue& m : Sheet(sheet).value("merged").toArray()) {
        const QJsonArray a = m.toArray();
        out << RangeText(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt());
    }
    // Sorting makes the list comparable whatever order the reader emits the ranges in.
    out.sort();
    return out;
}

double TXlsReadBack::ColumnWidthChars(int col, int sheet) const
{
    // Widths are stored in 1/256 of a character, so 2560 reads back as 10.0 characters.
    return Sheet(sheet).value("col_widths").toObject().value(QString::number(col)).toDouble() / 256.0;
}

double TXlsReadBack::RowHeightPoints(int row, int sheet) const
{
    // Each row_heights entry is a pair: element 0 is the height in twentieths of a point (300
    // gives 15.0), and element 1 is the flag RowHeightCustom reads.
    return Sheet(sheet).value("row_heights").toObject().value(QString::number(row)).toArray().at(0).toDouble() / 20.0;
}

bool TXlsReadBack::RowHeightCustom(int row, int sheet) const
{
    return Sheet(sheet).value("row_heights").toObject().value(QString::number(row)).toArray().at(1).toInt() != 0;
}

bool TXlsReadBack::ShowZeros(int sheet) const { return Sheet(sheet).value("show_zeros").toBool(); }
bool TXlsReadBack::Selected(int sheet) const { return Sheet(sheet).value("selected").toBool(); }

QString TXlsReadBack::PrintTitleRows(int sheet) const
{
    const QJsonArray t = Sheet(sheet).value("print_titles").toArray();
    if (t.isEmpty())
        return {};
    // The first two numbers of print_titles are joined, so [1,3] gives "1-3".
    return QStringLiteral("%1-%2").arg(t.at(0).toInt()).arg(t.at(1).toInt());
}
