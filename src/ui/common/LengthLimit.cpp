/*
 * Stores each input's limit and caption as dynamic properties on the input itself. Attach sets
 * them and hooks textChanged to Mark, which restyles the input. CheckAll later scans every line
 * edit under a root for one past its limit and refuses the save, naming the field with the caption
 * CaptionOf finds.
 */
#include "LengthLimit.h"

#include "MessageBox.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>

namespace {
const char* const kLimit = "kelvaraMaxLength";
const char* const kCaption = "kelvaraLengthCaption";

int LimitOf(const QLineEdit* edit) { return edit->property(kLimit).toInt(); }

bool TooLong(const QLineEdit* edit)
{
    const int limit = LimitOf(edit);
    return limit > 0 && edit->text().size() > limit;
}

void Mark(QLineEdit* edit)
{
    const bool over = TooLong(edit);
    // The style and tooltip change only when the over-limit state flips, not on every keystroke.
    // Clearing the mark sets an empty style sheet on the input.
    if (over == edit->property("kelvaraTooLong").toBool())
        return;
    edit->setProperty("kelvaraTooLong", over);
    edit->setStyleSheet(over ? QStringLiteral("QLineEdit { border: 2px solid #d03030; }") : QString());
    edit->setToolTip(over ? QStringLiteral("超过 %1 个字的长度限制，请缩短").arg(LimitOf(edit)) : QString());
}
// The caption given, else the input's label in its form or the label whose buddy it is.
QString CaptionOf(const QLineEdit* edit)
{
    QString caption = edit->property(kCaption).toString();
    QWidget* parent = edit->parentWidget();
    if (caption.isEmpty() && parent) {
        // Climbs from the input towards its window and takes the form label of the input, or of
        // the first container that has one. Failing that, a label among the parent's children that
        // names the input as its buddy is used.
        for (QWidget* w = const_cast<QLineEdit*>(edit); w && w != parent->window() && caption.isEmpty(); w = w->parentWidget()) {
            if (auto* form = w->parentWidget() ? qobject_cast<QFormLayout*>(w->parentWidget()->layout()) : nullptr)
                if (auto* label = qobject_cast<QLabel*>(form->labelForField(w)))
                    caption = label->text();
        }
        for (const QLabel* label : parent->findChildren<QLabel*>())
            if (caption.isEmpty() && label->buddy() == edit)
                caption = label->text();
    }
    // Mnemonic ampersands and trailing colons or asterisks are dropped, so "&Name:*" becomes
    // "Name". If nothing is left, the object name is used.
    caption.remove(QLatin1Char('&'));
    while (caption.endsWith(QStringLiteral("：")) || caption.endsWith(QLatin1Char(':')) || caption.endsWith(QLatin1Char('*')))
        caption.chop(1);
    return caption.trimmed().isEmpty() ? edit->objectName() : caption.trimmed();
}
} // namespace

namespace LengthLimit {

void Attach(QLineEdit* edit, int maxLength, const QString& caption)
{
    if (maxLength <= 0)
        return;
    edit->setProperty(kLimit, maxLength);
    edit->setProperty(kCaption, caption);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { Mark(edit); });
    Mark(edit);
}

QString Refusal(const QString& caption, int maxLength, qsizetype length)
{
    return QStringLiteral("“%1”最多 %2 个字，现有 %3 个字，请缩短后再保存。").arg(caption).arg(maxLength).arg(length);
}

bool CheckAll(QWidget* root)
{
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        // Inputs that are not visible under root are skipped. Only the first overlong input found
        // is reported.
        if (!TooLong(edit) || !edit->isVisibleTo(root))
            continue;
        return TMessageBox::Refuse(root, Refusal(CaptionOf(edit), LimitOf(edit), edit->text().size()), edit);
    }
    return true;
}

} // namespace LengthLimit
