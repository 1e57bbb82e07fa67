#pragma once
// A workbook read back by an independent reader (xlrd under Debian's python3) for
// assertions. Rows and columns count from 1, as in the writer.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <QVector>

struct TXlsCellFormat {
    int h = 0, v = 0; // xlrd codes: horizontal 0 general, 1 left, 2 centre, 3 right; vertical 0 top, 1 centre, 2 bottom
    bool wrap = false;
    QString fmt;
    int left = 0, right = 0, top = 0, bottom = 0; // 1 thin, 2 medium, 5 thick
    QString font;
    int fontHeight = 0;
    bool bold = false;
    bool isStyle = false;
};

class TXlsReadBack {
public:
    // Reads the file; on failure Error() holds xlrd's message.
    explicit TXlsReadBack(const QString& path);
    QString Error() const { return m_error; }

    int codePage() const { return m_root.value("codepage").toInt(); }
    QStringList SheetNames() const;
    int SheetIndex(const QString& name) const;
    int Rows(int sheet = 0) const;
    int Cols(int sheet = 0) const;
    // Text as QString, a number as double, an empty or blank cell as an invalid QVariant.
    QVariant Value(int row, int col, int sheet = 0) const;
    QString Text(int row, int col, int sheet = 0) const { return Value(row, col, sheet).toString(); }
    TXlsCellFormat Format(int row, int col, int sheet = 0) const;
    // Merged ranges as "R1C1:R2C2" texts (1-based, inclusive), sorted.
    QStringList Merged(int sheet = 0) const;
    double ColumnWidthChars(int col, int sheet = 0) const; // 0 when not set
    double RowHeightPoints(int row, int sheet = 0) const;  // 0 when not set
    bool RowHeightCustom(int row, int sheet = 0) const;
    bool ShowZeros(int sheet = 0) const;
    bool Selected(int sheet = 0) const;
    // Print title rows "first-last", or empty when none.
    QString PrintTitleRows(int sheet = 0) const;

    static QString RangeText(int r1, int c1, int r2, int c2);

private:
    QJsonObject Sheet(int sheet) const;
    QJsonObject m_root;
    QString m_error;
};
