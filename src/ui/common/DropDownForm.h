#pragma once
// Drop-down forms: small list windows that open under a grid cell or property row,
// take the record's values as parameters and give values back into the record's
// fields of the same names when accepted. Each class is registered by name and has
// one instance for the whole run (GetGlobalRef).

#include <QFrame>
#include <QVariantMap>
#include <functional>

class QToolButton;
class QVBoxLayout;
class TMemTable;

class TDropDownForm : public QFrame {
    Q_OBJECT
public:
    using Factory = std::function<TDropDownForm*()>;
    using CloseHandler = std::function<void(bool ok, const QVariantMap& values)>;

    // Registering a class again replaces its factory and drops the instance the
    // earlier one made (it may work on data that is gone).
    static void RegisterClass(const QString& className, Factory factory);
    static bool IsRegistered(const QString& className);
    // The one instance of a registered class, created on first use; null when unknown.
    static TDropDownForm* GetGlobalRef(const QString& className);

    explicit TDropDownForm(QWidget* parent = nullptr);

    // Opens under a point (global coordinates); the handler runs once when it closes.
    void Popup(const QPoint& globalPos, int width, const QVariantMap& params, CloseHandler onClose);
    void Accept();
    void Cancel();
    bool IsOpen() const { return isVisible(); }
    QToolButton* OkButton() const { return m_ok; }
    QToolButton* CancelButton() const { return m_cancel; }

protected:
    // The parameters the opener passes (the record's field values).
    virtual void InitForm(const QVariantMap& params);
    // The values written back into the record on OK.
    virtual QVariantMap ReturnParams() const = 0;
    // Whether OK may be pressed now; checked whenever the application is idle.
    virtual bool CanAccept() const { return true; }
    // Work done on OK before the values are taken.
    virtual void OnAccept() {}
    QVBoxLayout* ContentLayout() const { return m_content; }
    void hideEvent(QHideEvent* e) override;
    // Enter accepts, Esc cancels, a double-click on a row accepts it (when it may be).
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Close(bool ok);
    QVBoxLayout* m_content;
    QToolButton* m_ok;
    QToolButton* m_cancel;
    CloseHandler m_onClose;
};

// Writes returned values into the fields of the same names of the record's current
// row (putting it into edit state); posts when asked. Names the record lacks are skipped.
void WriteValuesToRecord(TMemTable& record, const QVariantMap& values, bool post);
// The current row's values by field name, as drop-down parameters.
QVariantMap RecordValues(const TMemTable& record);
