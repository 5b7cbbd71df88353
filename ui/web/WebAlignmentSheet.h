#pragma once

#include "document/WebAlignment.h"
#include "ui/WebAlignmentLink.h"

#include <QDialog>

#include <optional>

class MyDocumentWindow;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWebEngineView;

// The web alignment sheet: the service's pages in a web view, the address being loaded, a status line
// and a button that ends the exchange. The rows are sent once, and the result is applied as one undo step
// only when it matches the rows sent; anything else ends with a message and the document unchanged.
class WebAlignmentSheet : public QDialog, public WebAlignmentLink {
    Q_OBJECT
public:
    explicit WebAlignmentSheet(MyDocumentWindow* window);
    ~WebAlignmentSheet() override;
    // Makes the document windows' web alignment sheets of this kind (WebAlignmentLink).
    static void install();

    // clustalW: sends the shown rows and opens the sheet; false (after an alert) when nothing can be sent.
    bool clustalW() override;
    // endWebView: with the result (nothing) applies it; from the button ends the exchange unchanged.
    void endWebView(bool fromButton);
    // The document closes: the exchange ends, nothing is imported.
    void cancelExchange() override;
    bool isExchanging() const { return m_delegate.bOnGoing(); }

    QLineEdit* vUrl() const { return m_vUrl; }
    QWebEngineView* vWeb() const { return m_vWeb; }
    QLabel* statusText() const { return m_status; }
    QPushButton* button() const { return m_button; }
    const MyWebViewDelegate& delegate() const { return m_delegate; }

Q_SIGNALS:
    // The exchange ended: applied, failed (with its message) or cancelled.
    void exchangeEnded(bool applied, const QString& message);

public Q_SLOTS:
    void reject() override; // Escape: as the button

private:
    void didFinishLoad(bool ok);
    void act(MyWebViewDelegate::Answer answer);
    void fillForm();
    void readPre();
    void fail(const QString& message);
    void stop();
    void closeSheet(int tag);

    MyDocumentWindow* m_window;
    MyWebViewDelegate m_delegate;
    WebAlignment::Request m_request;
    QLineEdit* m_vUrl;
    QWebEngineView* m_vWeb;
    QLabel* m_status;
    QPushButton* m_button;
    QTimer* m_timeout;
};

// The window's web alignment sheet, once clustalW: made it.
WebAlignmentSheet* webAlignmentSheet(const MyDocumentWindow* window);
