#include "ScanField.h"

#include "FileDialog.h"
#include "MessageBox.h"
#include "Shell.h"
#include "StoredDocument.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TScanField::TScanField(const TScanSpec& spec, std::function<QString()> owner, QWidget* parent)
    : QWidget(parent), m_spec(spec), m_owner(std::move(owner))
{
    setObjectName(QString::fromLatin1(spec.field));
    Edit = new QLineEdit(this);
    Edit->setReadOnly(true);
    ChooseButton = new QToolButton(this);
    ChooseButton->setText(QStringLiteral("..."));
    ChooseButton->setToolTip(QStringLiteral("导入") + QString::fromUtf8(spec.caption));
    ViewButton = new QToolButton(this);
    ViewButton->setText(QStringLiteral("查看"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Edit, 1);
    row->addWidget(ChooseButton);
    row->addWidget(ViewButton);
    connect(ChooseButton, &QToolButton::clicked, this, &TScanField::ChooseClick);
    connect(ViewButton, &QToolButton::clicked, this, &TScanField::ViewClick);
}

QString TScanField::Text() const { return Edit->text(); }

void TScanField::SetText(const QString& fileName) { Edit->setText(fileName); }

void TScanField::ChooseClick()
{
    if (!Text().isEmpty() && TMessageBox::Show(this, TMessageBox::Icon::Warning, QStringLiteral("询问"), QString::fromUtf8(m_spec.question),
                                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    const QString file = TFileDialog::GetOpenFileName(this, QStringLiteral("打开"), QStringLiteral("*.*|*.*"), QString());
    if (file.isEmpty() || !StoredDocument::SizeAllowed(this, file))
        return;
    // The stored scan goes only once the chosen one is in: a failure keeps it.
    if (StoredDocument::Replace(m_owner(), file, QString::fromLatin1(m_spec.ftype)).isEmpty()) {
        TMessageBox::Error(this, QStringLiteral("提示"), QString::fromUtf8(m_spec.caption) + QStringLiteral("导入失败，原有文件未作改动：") + file);
        return;
    }
    TMessageBox::Information(this, QStringLiteral("提示"), QString::fromUtf8(m_spec.stored));
    SetText(QFileInfo(file).fileName());
}

void TScanField::ViewClick()
{
    const QString text = Text();
    if (!text.isEmpty() && QFileInfo(text).isFile() && QFileInfo(text).isAbsolute()) {
        TShell::OpenOrTell(this, text);
        return;
    }
    StoredDocument::ExportAndOffer(this, m_owner(), QString::fromLatin1(m_spec.ftype), text, QString());
}
