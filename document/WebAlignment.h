#pragma once

#include "analysis/AlignmentCopies.h"
#include "model/FactorDic.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace WebAlignmentSettings {
inline const QString address = QStringLiteral("WebAlignmentAddress");
inline const QString timeout = QStringLiteral("WebAlignmentTimeout");
inline const QString defaultAddress = QStringLiteral("https://www.ebi.ac.uk");
constexpr qint64 defaultTimeout = 300; // seconds
} // namespace WebAlignmentSettings

// The driver of the alignment service's web form, without the web view: it is fed the page loads and what
// the page holds, and answers what the view must do next. The form is submitted once; the result is the
// text of the second "pre" block when the page has two or more, else of its only one.
class MyWebViewDelegate {
public:
    enum class State { Idle, LoadingForm, WaitingForResult, Done, Failed };
    enum class Page { Form, Result, Other };
    enum class Answer { Ignore, FillAndSubmit, ReadPre, Deliver, Fail };

    static inline const QString formPath = QStringLiteral("/Tools/msa/clustalo/");
    static inline const QString resultPathAndQuery =
        QStringLiteral("/Tools/services/web/toolresult.ebi?jobId=clustalo");

    explicit MyWebViewDelegate(QString address = WebAlignmentSettings::defaultAddress);

    // setSequences:type: keeps the text and the type index and starts the exchange.
    void setSequences(const QByteArray& text, qint64 type);
    // The address the sheet loads first.
    QString formAddress() const;
    // Pages are told apart by host and path (and query) against the service's address, scheme aside.
    Page pageOf(const QString& url) const;

    // didFinishLoadForFrame: a load of the main frame or a sub-frame finished (ok false: it failed).
    Answer didFinishLoadForFrame(const QString& url, bool mainFrame, bool ok);
    // What the form page held when it was filled: a first text area named "sequence", a submit named "submit".
    Answer formFilled(bool sequenceArea, bool submitted);
    // The texts of the result page's "pre" blocks.
    Answer preBlocks(const QStringList& pres);
    // The exchange took longer than the timeout.
    Answer timedOut();

    void setbOnGoing(bool on);
    bool bOnGoing() const { return m_bOnGoing; }
    State state() const { return m_state; }
    qint64 giType() const { return m_giType; }
    const QByteArray& gMSeqString() const { return m_gMSeqString; } // the text to send, then the result text
    QString failure() const { return m_failure; }                   // the message of a failed exchange

    // The block that holds the alignment: none for none, the only one, else the second.
    static std::optional<QString> resultText(const QStringList& pres);

private:
    Answer fail(const QString& message);

    QString m_base; // scheme, host and port of the address, then its own path
    QString m_host;
    QString m_pathPrefix; // the address's own path, without a trailing "/"
    bool m_bOnGoing = false;
    qint64 m_giType = 1;
    QByteArray m_gMSeqString;
    State m_state = State::Idle;
    QString m_failure;
};

// BioFunctions' side of the web alignment: what is sent, and the check and hand-off of what comes back.
namespace WebAlignment {

// What clustalW sends: the gapless residues of every shown row that has residues, named by its index.
struct Request {
    QByteArray text; // FASTA
    qint64 giType = 1;
    std::vector<std::weak_ptr<Sequence>> rows;          // the shown rows at the start, in order
    std::vector<qint64> sent;                           // indexes of the rows sent
    std::vector<std::pair<qsizetype, qsizetype>> spans; // where their gapless residues stand in text
    QString alert;                                      // why nothing is sent; empty when the text can go
};

// clustalW: the text and type to send (0 protein for amino-acid documents, else 1).
Request makeRequest(const FactorDic& dic);

struct Checked {
    std::vector<AlignedRow> rows; // one per row sent: the row's own residues with the result's gaps
    QString alert;                // what is wrong with the result; empty when it can be applied
};

// The result checked against the request: one row per sent index, once each, whose gapless residues are
// the ones sent (case aside), and the shown rows still those sent from.
Checked checkResult(const QByteArray& alnText, const Request& request, const FactorDic& dic);

// endWebView: hands a checked result to the rows through the working copies: the rows take the gaps, and
// names, dictionaries, traces and records return to their residues.
void endWebView(FactorDic& dic, const Checked& result);

} // namespace WebAlignment
