/*
 * Draws a two-part submission board: on the left, bars of receipts per day; on the right,
 * horizontal bars of record counts per unit, largest first. SetBoard copies the data, dropping
 * units with no records, and repaints. Paint serves both the widget and SaveImage, which draws
 * into a PNG image with a font sized from the image height. Each half takes a title strip from
 * PaintTitle and draws in the rectangle below it.
 */
#include "BoardChart.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
const QColor kBar(0x3d, 0x78, 0xc2);
const QColor kGridLine(0xdd, 0xdd, 0xdd);
const QColor kQuiet(0x80, 0x80, 0x80);
// Spacing in pixels around and between the two charts.
constexpr int kGap = 12;
} // namespace

TBoardChart::TBoardChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BoardChart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TBoardChart::SetBoard(const TSubmissionBoard& board)
{
    m_days = board.receiptsPerDay;
    m_units.clear();
    for (const TBoardUnit& u : board.units)
        if (u.records > 0)
            m_units.append({u.ShownName(), u.records});
    // A stable sort keeps the board's order among units with equal counts.
    std::stable_sort(m_units.begin(), m_units.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    update();
}

void TBoardChart::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter p(this);
    Paint(p, rect());
}

bool TBoardChart::SaveImage(const QString& file, const QSize& size) const
{
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter p(&image);
        // The picture's text is sized to the picture, not to the screen.
        QFont f = font();
        // A 640-pixel-high picture gets 20-pixel text; any picture under 384 pixels high gets the
        // 12-pixel minimum.
        f.setPixelSize(std::max(12, size.height() / 32));
        p.setFont(f);
        Paint(p, image.rect());
    }
    return image.save(file, "PNG");
}

void TBoardChart::Paint(QPainter& p, const QRect& rect) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.fillRect(rect, Qt::white);
    const QRect inner = rect.adjusted(kGap, kGap / 2, -kGap, -kGap / 2);
    // For an 800-wide rect the inner width is 776, so each half is (776 − 24) / 2 = 376 and the
    // dividing line sits at x = 400.
    const int half = (inner.width() - kGap * 2) / 2;
    PaintDays(p, QRect(inner.left(), inner.top(), half, inner.height()));
    // A thin line between the two charts.
    const int middle = inner.left() + half + kGap;
    p.setPen(kGridLine);
    p.drawLine(middle, inner.top(), middle, inner.bottom());
    PaintUnits(p, QRect(middle + kGap, inner.top(), inner.right() - middle - kGap, inner.height()));
    p.restore();
}

QRect TBoardChart::PaintTitle(QPainter& p, const QRect& r, const QString& title) const
{
    QFont bold = p.font();
    bold.setBold(true);
    p.save();
    p.setFont(bold);
    p.setPen(Qt::black);
    const int h = QFontMetrics(bold).height() + 8;
    p.drawText(QRect(r.left(), r.top(), r.width(), h), Qt::AlignLeft | Qt::AlignVCenter, title);
    p.restore();
    return r.adjusted(0, h, 0, 0);
}

void TBoardChart::PaintDays(QPainter& p, const QRect& r) const
{
    const QRect area = PaintTitle(p, r, QStringLiteral("每日接收上报数据（份）"));
    const QFontMetrics fm(p.font());
    if (m_days.isEmpty()) {
        p.setPen(kQuiet);
        p.drawText(area, Qt::AlignCenter, QStringLiteral("还没有接收过上报数据"));
        return;
    }
    // Starting at 1 keeps the divisions below from dividing by zero when every day counts 0.
    int most = 1;
    for (const TDayCount& d : m_days)
        most = std::max(most, d.count);
    const int left = fm.horizontalAdvance(QString::number(most)) + 8;
    // One text line is left above the plot for bar values, and three lines plus 12 pixels below it
    // for day labels and the date range.
    const QRect plot(area.left() + left, area.top() + fm.height(), area.width() - left, area.height() - fm.height() * 3 - 12);
    if (plot.width() < 10 || plot.height() < 10)
        return;
    // Lines at 0, the middle and the most of one day, with their numbers.
    const QList<int> ticks = most >= 2 ? QList<int>{0, most / 2, most} : QList<int>{0, most};
    for (const int t : ticks) {
        const int y = plot.bottom() - int(std::lround(double(t) / most * plot.height()));
        p.setPen(kGridLine);
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(Qt::black);
        p.drawText(QRect(area.left(), y - fm.height() / 2, left - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter, QString::number(t));
    }
    const int n = int(m_days.size());
    const double slot = double(plot.width()) / n;
    // A bar is 70% of its slot, at least 1 pixel and at most three text lines wide.
    const int barWidth = std::clamp(int(slot * 0.7), 1, fm.height() * 3);
    // Every step-th day is named, so the names never run into each other.
    const int labelWidth = fm.horizontalAdvance(QStringLiteral("12-31")) + 8;
    // With 48-pixel labels and 20-pixel slots, step is ceil(2.4) = 3, so every third day gets a
    // label.
    const int step = std::max(1, int(std::ceil(labelWidth / slot)));
    for (int i = 0; i < n; ++i) {
        const TDayCount& d = m_days.at(i);
        const int x = plot.left() + int(slot * i + (slot - barWidth) / 2);
        const int h = int(std::lround(double(d.count) / most * plot.height()));
        if (d.count > 0) {
            // The +1 puts the bar's last row on plot.bottom(), on the axis line.
            p.fillRect(QRect(x, plot.bottom() - h + 1, barWidth, h), kBar);
            const QString value = QString::number(d.count);
            // A count is written only when its text fits in the day's slot.
            if (fm.horizontalAdvance(value) <= slot) {
                p.setPen(Qt::black);
                p.drawText(QRect(int(plot.left() + slot * i), plot.bottom() - h - fm.height() - 1, int(slot), fm.height()), Qt::AlignCenter, value);
            }
        }
        if (i % step == 0) {
            p.setPen(Qt::black);
            const int centre = plot.left() + int(slot * i + slot / 2);
            p.drawText(QRect(centre - labelWidth / 2, plot.bottom() + 4, labelWidth, fm.height()), Qt::AlignCenter,
                       d.day.toString(QStringLiteral("MM-dd")));
        }
    }
    p.setPen(Qt::black);
    p.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());
    p.setPen(kQuiet);
    p.drawText(QRect(area.left(), plot.bottom() + fm.height() + 6, area.width(), fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("%1 至 %2")
                   .arg(m_days.first().day.toString(QStringLiteral("yyyy-MM-dd")), m_days.last().day.toString(QStringLiteral("yyyy-MM-dd"))));
}

void TBoardChart::PaintUnits(QPainter& p, const QRect& r) const
{
    const QFontMetrics fm(p.font());
    const int rowHeight = fm.height() + 6;
    // Matches the height PaintTitle takes, so the number of rows that fit is counted against the
    // same remaining area.
    const int titleHeight = QFontMetrics(p.font()).height() + 8;
    const int fits = std::max(0, (r.height() - titleHeight) / rowHeight);
    const int shown = std::min(int(m_units.size()), fits);
    // The title gives the shown and total counts only when some units are left out.
    const QString title = shown < m_units.size() ? QStringLiteral("各单位记录数（记录最多的 %1 个单位，共 %2 个）").arg(shown).arg(m_units.size())
                                                 : QStringLiteral("各单位记录数");
    const QRect area = PaintTitle(p, r, title);
    if (m_units.isEmpty()) {
        p.setPen(kQuiet);
        p.drawText(area, Qt::AlignCenter, QStringLiteral("还没有单位上报记录"));
        return;
    }
    int nameWidth = 0;
    for (int i = 0; i < shown; ++i)
        nameWidth = std::max(nameWidth, fm.horizontalAdvance(m_units.at(i).first));
    // The name column takes at most two fifths of the width; longer names are elided in the
    // middle.
    nameWidth = std::min(nameWidth, area.width() * 2 / 5);
    // m_units is sorted largest first, so its first entry sets the scale.
    const int most = std::max(1, m_units.first().second);
    const int valueWidth = fm.horizontalAdvance(QString::number(most)) + 6;
    const int barLeft = area.left() + nameWidth + 8;
    const int barSpace = std::max(1, area.right() - valueWidth - barLeft);
    for (int i = 0; i < shown; ++i) {
        const auto& [name, records] = m_units.at(i);
        const int y = area.top() + i * rowHeight;
        p.setPen(Qt::black);
        p.drawText(QRect(area.left(), y, nameWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter, fm.elidedText(name, Qt::ElideMiddle, nameWidth));
        // Every shown unit gets a bar at least one pixel long, even when its share rounds to 0.
        const int length = std::max(1, int(std::lround(double(records) / most * barSpace)));
        p.fillRect(QRect(barLeft, y + 3, length, rowHeight - 6), kBar);
        p.drawText(QRect(barLeft + length + 4, y, valueWidth, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, QString::number(records));
    }
    p.setPen(Qt::black);
    p.drawLine(barLeft, area.top(), barLeft, area.top() + shown * rowHeight);
}
