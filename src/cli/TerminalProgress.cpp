/*
 * Shows progress, either as one in-place line when the stream is a terminal or as plain lines
 * otherwise. Each call to Update whose `what` differs from the last starts a new phase: any open
 * line is ended, and the clock and throttles are reset. Break, also run by the destructor, ends a
 * line left open by a redraw.
 */
#include "TerminalProgress.h"

#include "app/Platform.h"

#include <QString>

TTerminalProgress::TTerminalProgress(std::FILE* out) : m_out(out), m_terminal(Platform::IsTerminal(out)) {}

TTerminalProgress::~TTerminalProgress() { Break(); }

void TTerminalProgress::Update(const QString& what, const QString& unit, qint64 done, qint64 total)
{
    if (what != m_what) {
        Break();
        m_what = what;
        m_clock.start();
        m_lastDecile = -1;
        // -1000 lets the first update of a phase draw at once. Likewise, -1 above lets decile 0
        // print.
        m_lastDrawMs = -1000;
    }
    // A floor of 1 ms keeps the rate computed from this time finite at the very start.
    const double seconds = std::max(0.001, double(m_clock.elapsed()) / 1000);
    const QString counts = ProgressText(what, unit, done, total, seconds);
    if (m_terminal) {
        // Redrawn at most ten times a second, and at the end.
        if (done < total && m_clock.elapsed() - m_lastDrawMs < 100)
            return;
        m_lastDrawMs = m_clock.elapsed();
        constexpr int width = 30;
        // For example, done 15 of 60 fills 30*15/60 = 7 cells. A total of 0 shows a full bar.
        const int filled = total > 0 ? int(width * done / total) : width;
        const QString bar = QString(filled, QChar(0x2588)) + QString(width - filled, QChar(0x2591));
        std::fprintf(m_out, "\r%s %s", bar.toUtf8().constData(), counts.toUtf8().constData());
        m_open = true;
        if (done >= total)
            Break();
    } else {
        // For example, 45 of 100 gives decile 4, so at most 11 lines print per phase.
        const qint64 decile = total > 0 ? done * 10 / total : 10;
        if (decile == m_lastDecile)
            return;
        m_lastDecile = decile;
        std::fprintf(m_out, "%s\n", counts.toUtf8().constData());
    }
    std::fflush(m_out);
}

void TTerminalProgress::Break()
{
    if (!m_open)
        return;
    std::fprintf(m_out, "\n");
    std::fflush(m_out);
    m_open = false;
}
