#pragma once
// Formatting of one cell as the sheet model keeps it; the workbook turns each
// distinct style into one cell XF record when it saves.

#include <cstdint>
#include <cstring>

enum class TXlsHAlign : uint8_t { General = 0, Left = 1, Centre = 2, Right = 3 };
enum class TXlsVAlign : uint8_t { Top = 0, Centre = 1, Bottom = 2 };
// Line styles as BIFF stores them (2 is medium, 5 is thick).
enum class TXlsLine : uint8_t { None = 0, Thin = 1, Medium = 2, Thick = 5 };

struct TXlsStyle {
    uint8_t font = 0; // index into the workbook's font list (0 = default font)
    TXlsHAlign hAlign = TXlsHAlign::General;
    TXlsVAlign vAlign = TXlsVAlign::Bottom;
    bool wrap = false;
    uint16_t numFmt = 0; // BIFF number format id (4 = "#,##0.00")
    TXlsLine left = TXlsLine::None, right = TXlsLine::None, top = TXlsLine::None, bottom = TXlsLine::None;

    bool operator==(const TXlsStyle&) const = default;
    uint64_t Key() const
    {
        return uint64_t(font) | uint64_t(hAlign) << 8 | uint64_t(vAlign) << 12 | uint64_t(wrap) << 15 | uint64_t(numFmt) << 16 |
               uint64_t(left) << 32 | uint64_t(right) << 36 | uint64_t(top) << 40 | uint64_t(bottom) << 44;
    }
};
