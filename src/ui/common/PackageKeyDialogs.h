#pragma once
// The window side of sealed packages, offered in every workspace's record menu:
// "生成收件密钥…" (the office's receiving key, the loss of it explained before
// it is made, then its public key file saved for the senders), "设置收件单位公钥…"
// (the office a sender seals to, its fingerprint confirmed first) and "已知发送方"
// (the senders whose keys the office remembers).

class QWidget;

namespace PackageKeyDialogs {
void MakeOfficeKey(QWidget* parent);
void SetOfficeKey(QWidget* parent);
void ShowKnownSenders(QWidget* parent);
} // namespace PackageKeyDialogs
