#pragma once
// What a dialog's inputs held at one moment (line edits and combo boxes, by their
// text), to tell whether the clerk has changed any of them since: the dialogs that
// write their record only on a button ask about such changes before closing.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class TInputSnapshot {
public:
    void Watch(const QList<QWidget*>& inputs);
    // Takes the inputs' texts as they are now (after loading or saving).
    void Take();
    bool Changed() const { return Texts() != m_taken; }

private:
    QStringList Texts() const;
    QList<QPointer<QWidget>> m_inputs;
    QStringList m_taken;
};
