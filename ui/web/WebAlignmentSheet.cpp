/*
 * Runs one alignment exchange with a web service through an embedded browser page. An exchange
 * starts in clustalW(), which resets the delegate and loads the form; from then on page loads,
 * script results and the timer are all handed to m_delegate, and act() turns its answer into the
 * next step. A normal run goes from filling the form, through reading the result page, to
 * endWebView(false), which checks the result against m_request before touching the document. The
 * endings go through stop(), so that the timer and the page no longer drive the exchange.
 */
#include "ui/web/WebAlignmentSheet.h"

#include "document/MyDocument.h"
#include "platform/UserDefaults.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {
// A text as a script literal: the text goes in as data, never as script.
QString jsonLiteral(const QString& text) {
    // QJsonDocument is given an array, so the text is wrapped in one and the brackets are cut off
    // again. ACG becomes ["ACG"], 7 characters, and mid(1, 5) leaves "ACG" with its quotes and any
    // escapes.
    QString array = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

// Returns two flags, area found and form submitted, which fillForm() reads by position. Only the
// first textarea counts, and it must be named sequence. The type is an option index, not an option
// value, and is set before the click because the click sends the form.
const char* const kFillForm = R"((function (text, type) {
    var areas = document.getElementsByTagName('textarea');
    if (areas.length === 0 || areas[0].name !== 'sequence') return [false, false];
    areas[0].value = text;
    var selects = document.getElementsByTagName('select');
    for (var i = 0; i < selects.length; ++i)
        if (selects[i].name === 'stype') selects[i].selectedIndex = type;
    var inputs = document.getElementsByTagName('input');
    for (var j = 0; j < inputs.length; ++j)
        if (inputs[j].type === 'submit' && inputs[j].name === 'submit') {
            inputs[j].click();
            return [true, true];
        }
    return [true, false];
})(%1, %2))";

// The value of this expression is the callback's result: one string per pre element in page order,
// or an empty list when the page has none.
const char* const kReadPre =
    "Array.prototype.map.call(document.getElementsByTagName('pre'), function (p) { return p.textContent; })";
} // namespace

void WebAlignmentSheet::install() {
    setMaker([](MyDocumentWindow* window) -> WebAlignmentLink* { return new WebAlignmentSheet(window); });
}

// Null when the window has no sheet or its link is of another class.
WebAlignmentSheet* webAlignmentSheet(const MyDocumentWindow* window) {
    return dynamic_cast<WebAlignmentSheet*>(window->webAlignmentSheet());
}

WebAlignmentSheet::WebAlignmentSheet(MyDocumentWindow* window)
    : QDialog(window), m_window(window), m_vUrl(new QLineEdit(this)), m_vWeb(new QWebEngineView(this)),
      m_status(new QLabel(this)), m_button(new QPushButton(tr("Cancel"), this)), m_timeout(new QTimer(this)) {
    setWindowTitle(tr("Web Alignment"));
    setWindowModality(Qt::WindowModal);
    m_vUrl->setReadOnly(true);
    m_vWeb->setMinimumSize(640, 420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_vUrl);
    layout->addWidget(m_vWeb, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(m_button);
    layout->addLayout(bottom);
    m_timeout->setSingleShot(true);

    connect(m_vWeb, &QWebEngineView::urlChanged, this, [this](const QUrl& url) { m_vUrl->setText(url.toString()); });
    // Closing loads a blank page, which starts a load too; the bOnGoing() test keeps that from
    // overwriting the final status.
    connect(m_vWeb, &QWebEngineView::loadStarted, this, [this] {
        if (m_delegate.bOnGoing())
            m_status->setText(m_delegate.state() == MyWebViewDelegate::State::LoadingForm
                                  ? tr("Loading the alignment service…")
                                  : tr("Submitted; waiting for the result…"));
    });
    connect(m_vWeb, &QWebEngineView::loadFinished, this, &WebAlignmentSheet::didFinishLoad);
    connect(m_timeout, &QTimer::timeout, this, [this] { act(m_delegate.timedOut()); });
    connect(m_button, &QPushButton::clicked, this, [this] { endWebView(true); });
}

WebAlignmentSheet::~WebAlignmentSheet() {
    m_delegate.setbOnGoing(false);
}

bool WebAlignmentSheet::clustalW() {
    MyDocument* doc = m_window->document();
    // Kept in a member because the result is compared with this same request when it arrives.
    m_request = WebAlignment::makeRequest(doc->factorDic());
    if (!m_request.alert.isEmpty()) {
        showAlert(m_window, m_request.alert);
        return false;
    }
    const UserDefaults& defaults = doc->defaults();
    QString address = defaults.stringForKey(WebAlignmentSettings::address);
    if (address.isEmpty()) address = WebAlignmentSettings::defaultAddress;
    // Zero or a negative setting falls back to the default; 30 would give 30000 ms. The timer is
    // started once, so the limit covers the form, the submission and the wait together.
    qint64 seconds = defaults.integerForKey(WebAlignmentSettings::timeout);
    if (seconds <= 0) seconds = WebAlignmentSettings::defaultTimeout;

    m_delegate = MyWebViewDelegate(address);
    m_delegate.setSequences(m_request.text, m_request.giType);
    m_button->setText(tr("Cancel"));
    m_status->setText(tr("Loading the alignment service…"));
    m_vUrl->setText(m_delegate.formAddress());
    m_timeout->start(std::chrono::milliseconds(seconds * 1000));
    m_vWeb->load(QUrl(m_vUrl->text()));
    open();
    // True means only that the exchange has begun; its outcome comes later through exchangeEnded.
    return true;
}

void WebAlignmentSheet::didFinishLoad(bool ok) {
    // loadFinished is the main frame's.
    act(m_delegate.didFinishLoadForFrame(m_vWeb->url().toString(), true, ok));
}

void WebAlignmentSheet::act(MyWebViewDelegate::Answer answer) {
    using Answer = MyWebViewDelegate::Answer;
    switch (answer) {
    case Answer::FillAndSubmit:
        fillForm();
        break;
    case Answer::ReadPre:
        readPre();
        break;
    case Answer::Deliver:
        endWebView(false);
        break;
    case Answer::Fail:
        fail(m_delegate.failure());
        break;
    case Answer::Ignore:
        if (m_delegate.state() == MyWebViewDelegate::State::WaitingForResult)
            m_status->setText(tr("Waiting for the result…"));
        break;
    }
}

void WebAlignmentSheet::fillForm() {
    const QString script = QString::fromLatin1(kFillForm)
                               .arg(jsonLiteral(QString::fromUtf8(m_delegate.gMSeqString())))
                               .arg(m_delegate.giType());
    // The script answers later, when the sheet may already be deleted, so the callback holds a
    // guarded pointer instead of this.
    QPointer<WebAlignmentSheet> self(this);
    m_vWeb->page()->runJavaScript(script, [self](const QVariant& v) {
        if (!self) return;
        const QVariantList facts = v.toList();
        // A script that fails yields no list, so both flags become false and the delegate decides
        // what follows.
        const bool area = facts.size() == 2 && facts.at(0).toBool();
        const bool submitted = facts.size() == 2 && facts.at(1).toBool();
        const MyWebViewDelegate::Answer a = self->m_delegate.formFilled(area, submitted);
        if (submitted && a != MyWebViewDelegate::Answer::Fail) {
            QApplication::beep();
            self->m_status->setText(tr("Submitted; waiting for the result…"));
        }
        self->act(a);
    });
}

void WebAlignmentSheet::readPre() {
    QPointer<WebAlignmentSheet> self(this);
    m_vWeb->page()->runJavaScript(QString::fromLatin1(kReadPre), [self](const QVariant& v) {
        if (!self) return;
        self->act(self->m_delegate.preBlocks(v.toStringList()));
    });
}

void WebAlignmentSheet::stop() {
    m_timeout->stop();
    m_delegate.setbOnGoing(false);
    m_vWeb->stop();
}

// Calls done() directly, since reject() is overridden to enter endWebView(true), which would come
// back here.
void WebAlignmentSheet::closeSheet(int tag) {
    m_vWeb->setUrl(QUrl(QStringLiteral("about:blank"))); // a page that refreshes itself stops asking
    done(tag);
}

// The sheet stays open to show the message. The exchange is already off by then, so the Close
// button emits no second exchangeEnded.
void WebAlignmentSheet::fail(const QString& message) {
    stop();
    m_status->setText(message);
    m_button->setText(tr("Close"));
    showAlert(m_window, message);
    Q_EMIT exchangeEnded(false, message);
}

void WebAlignmentSheet::endWebView(bool fromButton) {
    if (fromButton) {
        // Read before stop(), which clears the flag.
        const bool wasOn = m_delegate.bOnGoing();
        stop();
        closeSheet(QDialog::Rejected);
        if (wasOn) Q_EMIT exchangeEnded(false, QString());
        return;
    }
    stop();
    MyDocument* doc = m_window->document();
    const WebAlignment::Checked checked =
        WebAlignment::checkResult(m_delegate.gMSeqString(), m_request, doc->factorDic());
    if (!checked.alert.isEmpty()) {
        fail(checked.alert);
        return;
    }
    m_status->setText(tr("Received the alignment."));
    // The import and the sort both lie between these two calls, so one undo takes back both.
    doc->changeWillOccur();
    WebAlignment::endWebView(doc->factorDic(), checked);
    MyView& view = m_window->myView()->view();
    view.sortDicArrayByLength();
    doc->changeHadOccur();
    view.noteChange();
    m_window->myView()->viewport()->update();
    closeSheet(QDialog::Accepted);
    Q_EMIT exchangeEnded(true, QString());
}

// Unlike the button, this emits no exchangeEnded.
void WebAlignmentSheet::cancelExchange() {
    stop();
    closeSheet(QDialog::Rejected);
}

void WebAlignmentSheet::reject() {
    endWebView(true);
}
