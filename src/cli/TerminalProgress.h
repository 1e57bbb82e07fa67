#pragma once
// Progress on a terminal: one line redrawn in place with a bar, the counts and the
// rate; plain lines (every tenth) when the output is not a terminal.

#include "app/Progress.h"

#include <QElapsedTimer>
#include <cstdio>

class TTerminalProgress : public TProgress {
public:
    explicit TTerminalProgress(std::FILE* out);
    ~TTerminalProgress() override;
    void Update(const QString& what, const QString& unit, qint64 done, qint64 total) override;
    // Ends a line in place before other output.
    void Break();

private:
    std::FILE* m_out;
    bool m_terminal;
    bool m_open = false;
    QString m_what;
    QElapsedTimer m_clock;
    qint64 m_lastDecile = -1;
    qint64 m_lastDrawMs = -1000;
};
