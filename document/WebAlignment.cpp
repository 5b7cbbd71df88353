/*
 * Sends the document's rows to a web alignment service and brings the gaps that come back into the
 * document. makeRequest writes the rows as gapless FASTA named by row index, and the delegate
 * follows the page loads as a state machine, from the form through submission to the result text.
 * It drives no browser itself: each event returns an Answer that tells the caller what to do next.
 * checkResult then compares the returned alignment with the request and the current rows, and
 * endWebView applies it. A single refused row leaves nothing to apply.
 */
#include "document/WebAlignment.h"

#include "analysis/BioFunctions.h"
#include "formats/AlnReader.h"

#include <QUrl>

#include <algorithm>
#include <cstring>

#include <unordered_map>

MyWebViewDelegate::MyWebViewDelegate(QString address) {
    const QUrl url = QUrl::fromUserInput(address);
    m_host = url.host().toLower();
    m_pathPrefix = url.path();
    // Every trailing slash goes, so "/a/b//" becomes "/a/b" and a bare "/" becomes empty.
    // formAddress() and pageOf() both build on this prefix and have to agree on it.
    while (m_pathPrefix.endsWith(QLatin1Char('/')))
        m_pathPrefix.chop(1);
    QUrl base = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
#ifdef ALIGNARIX32
    if (base.scheme() == QLatin1String("https")) base.setScheme(QStringLiteral("http"));
#endif
    m_base = base.toString(QUrl::StripTrailingSlash) + m_pathPrefix;
}

// Starts a new round from whatever state the last one ended in. m_gMSeqString holds the outgoing
// text now and the alignment once preBlocks has delivered.
void MyWebViewDelegate::setSequences(const QByteArray& text, qint64 type) {
    m_gMSeqString = text;
    m_giType = type;
    m_failure.clear();
    m_state = State::LoadingForm;
    m_bOnGoing = true;
}

QString MyWebViewDelegate::formAddress() const {
    return m_base + formPath;
}

// Compares the host and the path but not the scheme, so a page is recognised under http and https
// alike. The form must match exactly after the prefix, while a result needs its marker only
// somewhere in the path and query.
MyWebViewDelegate::Page MyWebViewDelegate::pageOf(const QString& address) const {
    const QUrl url(address);
    if (url.host().toLower() != m_host) return Page::Other;
    const QString path = url.path();
    if (!path.startsWith(m_pathPrefix)) return Page::Other;
    const QString own = path.mid(m_pathPrefix.size());
    if (own == formPath) return Page::Form;
    const QString pathAndQuery = url.hasQuery() ? own + QLatin1Char('?') + url.query(QUrl::FullyEncoded) : own;
    if (pathAndQuery.contains(resultPathAndQuery)) return Page::Result;
    return Page::Other;
}

// Ends the round and returns Answer::Fail, so that a handler can report a failure in one
// statement.
MyWebViewDelegate::Answer MyWebViewDelegate::fail(const QString& message) {
    m_failure = message;
    m_state = State::Failed;
    m_bOnGoing = false;
    return Answer::Fail;
}

MyWebViewDelegate::Answer MyWebViewDelegate::didFinishLoadForFrame(const QString& url, bool mainFrame, bool ok) {
    // Subframes and loads that arrive after the round has ended must not move the state.
    if (!mainFrame || !m_bOnGoing) return Answer::Ignore;
    if (!ok) return fail(QStringLiteral("The alignment service could not be loaded (%1).").arg(url));
    switch (pageOf(url)) {
    case Page::Form:
        // The state leaves LoadingForm only in formFilled, so a form seen in a later state means
        // that the submission led back to it.
        if (m_state != State::LoadingForm)
            return fail(QStringLiteral("The alignment service showed its form again instead of a result."));
        return Answer::FillAndSubmit;
    case Page::Result:
        return m_state == State::WaitingForResult ? Answer::ReadPre : Answer::Ignore;
    case Page::Other:
        break;
    }
    return Answer::Ignore;
}

MyWebViewDelegate::Answer MyWebViewDelegate::formFilled(bool sequenceArea, bool submitted) {
    if (!m_bOnGoing || m_state != State::LoadingForm) return Answer::Ignore;
    if (!sequenceArea) return fail(QStringLiteral("The alignment service's form has no sequence field."));
    if (!submitted) return fail(QStringLiteral("The alignment service's form has no submit button."));
    m_state = State::WaitingForResult;
    return Answer::Ignore;
}

// With one block that block is the result; with two or more it is the second.
std::optional<QString> MyWebViewDelegate::resultText(const QStringList& pres) {
    if (pres.isEmpty()) return std::nullopt;
    return pres.size() == 1 ? pres.at(0) : pres.at(1);
}

MyWebViewDelegate::Answer MyWebViewDelegate::preBlocks(const QStringList& pres) {
    if (!m_bOnGoing || m_state != State::WaitingForResult) return Answer::Ignore;
    const std::optional<QString> text = resultText(pres);
    // The state stays WaitingForResult, so the next result page is read again.
    if (!text) return Answer::Ignore; // a later load brings it
    m_gMSeqString = text->toUtf8();
    m_state = State::Done;
    m_bOnGoing = false;
    return Answer::Deliver;
}

MyWebViewDelegate::Answer MyWebViewDelegate::timedOut() {
    if (!m_bOnGoing) return Answer::Ignore;
    return fail(QStringLiteral("The alignment service sent no result in time."));
}

void MyWebViewDelegate::setbOnGoing(bool on) {
    m_bOnGoing = on;
    // Done and Failed survive being switched off, so the outcome can still be read; a round
    // stopped midway falls back to Idle.
    if (!on && m_state != State::Done && m_state != State::Failed) m_state = State::Idle;
}

namespace WebAlignment {

namespace {
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}
// The aligned row with the residues sent in place of its own, run by run between the gaps, into to; false when
// a residue differs from the one sent (case aside) or more come back than were sent. *m: the residues used.
bool copyResidues(const QByteArray& aligned, const char* own, qsizetype ownSize, char* to, qsizetype* m) {
    const char* from = aligned.constData();
    const qsizetype n = aligned.size();
    qsizetype i = 0;
    while (i < n) {
        if (from[i] == '-') {
            to[i++] = '-';
            continue;
        }
        const void* gap = std::memchr(from + i, '-', size_t(n - i));
        const qsizetype end = gap ? qsizetype(static_cast<const char*>(gap) - from) : n;
        const qsizetype run = end - i;
        // Tested before the comparison, which would otherwise read past the residues sent. Too few
        // coming back is not noticed here; the caller compares *m with the full size.
        if (run > ownSize - *m) return false;
        const char* sent = own + *m;
        // The exact comparison settles the usual run at once; only a differing run is gone through
        // letter by letter.
        if (std::memcmp(from + i, sent, size_t(run)) != 0)
            for (qsizetype k = 0; k < run; ++k)
                if (asciiLower(from[i + k]) != asciiLower(sent[k])) return false;
        // The sent letters are written, not the returned ones, so the row keeps its case: "AC-G"
        // against "acg" gives "ac-g" with *m = 3.
        std::memcpy(to + i, sent, size_t(run));
        *m += run;
        i = end;
    }
    return true;
}
} // namespace

Request makeRequest(const FactorDic& dic) {
    Request r;
    r.giType = dic.gBioProperty == BioProperty::AminoAcid ? 0 : 1;
    const SequenceArray& shown = dic.gSequenceArray;
    qsizetype size = 0;
    for (const SequencePtr& row : shown)
        size += row->gSequence().size() + 24;
    r.text.reserve(size);
    for (size_t k = 0; k < shown.size(); ++k) {
        // Rows that are not sent are recorded too, because checkResult compares the complete list.
        r.rows.push_back(shown[k]);
        const QByteArray& s = shown[k]->gSequence();
        if (s.contains('>')) {
            r.alert = QStringLiteral("The row \"%1\" holds \">\", which FASTA text cannot carry; nothing was sent.")
                          .arg(shown[k]->gSequenceName());
            r.text.clear();
            return r;
        }
        const qsizetype gaps = s.count('-');
        if (gaps == s.size()) continue; // the service refuses empty rows; they stay as they are
        // The index serves as the name and leads back to the row later. If row 2 comes first and
        // holds "A-CG", the text is ">2", a line end and "ACG", and its span is offset 3, length
        // 3. Offsets stay valid when the text grows, which pointers into it would not.
        r.text.append('>').append(QByteArray::number(qint64(k))).append('\n');
        const qsizetype at = r.text.size();
        r.text.resize(at + s.size() - gaps);
        // The residues between the gaps, run by run.
        char* to = r.text.data() + at;
        for (const char *from = s.constData(), *end = from + s.size(); from < end;) {
            const void* g = std::memchr(from, '-', size_t(end - from));
            const char* runEnd = g ? static_cast<const char*>(g) : end;
            std::memcpy(to, from, size_t(runEnd - from));
            to += runEnd - from;
            // Steps over one gap; neighbouring gaps give runs of length zero.
            from = runEnd + (g ? 1 : 0);
        }
        r.text.append('\n');
        r.sent.push_back(qint64(k));
        r.spans.emplace_back(at, s.size() - gaps);
    }
    if (r.sent.size() < 2) {
        r.alert = QStringLiteral("The web alignment needs at least two rows with residues.");
        r.text.clear();
    }
    return r;
}

Checked checkResult(const QByteArray& alnText, const Request& request, const FactorDic& dic) {
    Checked out;
    // Clears the rows gathered so far, so an outcome with an alert carries none.
    const auto refuse = [&out](const QString& why) {
        out.rows.clear();
        out.alert = QStringLiteral("The alignment that came back was not applied: %1").arg(why);
        return out;
    };
    for (size_t k = 0; k < request.rows.size(); ++k) {
        // Rows are compared as objects, not by content. A deleted row locks to null and matches
        // nothing, and an undo meanwhile also refuses, since it puts new row objects in place.
        const SequencePtr row = request.rows[k].lock();
        if (k >= dic.gSequenceArray.size() || row != dic.gSequenceArray[k])
            return refuse(QStringLiteral("the rows changed meanwhile."));
    }
    // The loop has caught removed and replaced rows; this catches rows added at the end.
    if (request.rows.size() != dic.gSequenceArray.size()) return refuse(QStringLiteral("the rows changed meanwhile."));

    const RowsRead read = readAlnFile(alnText, BioProperty::Other);
    if (read.failed || read.rows.empty()) return refuse(QStringLiteral("it holds no ClustalW alignment."));
    std::unordered_map<qint64, size_t> sentAt; // row index to its place in the request
    for (size_t i = 0; i < request.sent.size(); ++i)
        sentAt.emplace(request.sent[i], i);
    std::vector<bool> seen(request.sent.size(), false);
    for (const SequencePtr& a : read.rows) {
        const QString name = a->gSequenceName();
        bool ok = false;
        const qint64 index = name.toLongLong(&ok);
        // Converting the number back rejects other spellings of an index, so "007" does not pass
        // for row 7.
        const auto it = ok && QString::number(index) == name ? sentAt.find(index) : sentAt.end();
        if (it == sentAt.end()) return refuse(QStringLiteral("it holds a row \"%1\" that was not sent.").arg(name));
        if (seen[it->second]) return refuse(QStringLiteral("it holds the row \"%1\" twice.").arg(name));
        seen[it->second] = true;
        const qsizetype ownSize = request.spans[it->second].second;
        const QByteArray& aligned = a->gSequence();
        AlignedRow row{index, QByteArray(aligned.size(), Qt::Uninitialized), a->gFrontSpace()};
        char* to = row.residues.data();
        const char* ownResidues = request.text.constData() + request.spans[it->second].first;
        qsizetype m = 0;
        const bool same = copyResidues(aligned, ownResidues, ownSize, to, &m);
        // A row cut short passes copyResidues, and the count exposes it.
        if (!same || m != ownSize)
            return refuse(QStringLiteral("the residues of row \"%1\" differ from those sent.").arg(name));
        out.rows.push_back(std::move(row));
    }
    // Together with the checks for unknown and repeated names, this makes the result hold each
    // sent row exactly once.
    for (size_t i = 0; i < seen.size(); ++i)
        if (!seen[i]) return refuse(QStringLiteral("the row \"%1\" is missing.").arg(request.sent[i]));
    return out;
}

// Needs a result without an alert, and the same shown rows that checkResult saw, because the
// aligned rows refer to them by index. The copies that the first call fills are what the second
// works with, so the order is fixed.
void endWebView(FactorDic& dic, const Checked& result) {
    AlignmentCopies copies;
    AlignmentCopiesOps::_preArignment(dic, copies);
    AlignmentCopiesOps::_postAlignment(dic, copies, result.rows);
}

} // namespace WebAlignment
