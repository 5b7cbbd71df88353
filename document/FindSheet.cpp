/*
 * Converts between the texts and numbers of the find sheet and keeps its count and percent fields
 * in step. leadingNumber cuts the number out of a field, the two readers convert it, and
 * findPercentAndNum uses them to derive one field from the other for each term. A sheet filled
 * from a document ends with that same step.
 */
#include "document/FindSheet.h"

#include "analysis/BioFunctions.h"
#include "platform/Numeric.h"

#include <cmath>

namespace {

// The longest leading number of the text, as Latin-1 for a locale-free conversion.
QByteArray leadingNumber(const QString& text, bool fraction) {
    // With fraction set, " -2.5e3x" gives "-2.5e3" and "7e" gives "7"; without it, "12.9" gives
    // "12".
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text.at(i).isSpace())
        ++i;
    QByteArray out;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        out += char(text.at(i++).unicode());
    auto digits = [&] {
        qsizetype count = 0;
        while (i < n && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) {
            out += char(text.at(i++).unicode());
            ++count;
        }
        return count;
    };
    qsizetype count = digits();
    if (!fraction) return count > 0 ? out : QByteArray();
    if (i < n && text.at(i) == QLatin1Char('.')) {
        out += '.';
        ++i;
        count += digits();
    }
    // Digits on both sides of the point count, so ".5" and "5." are numbers, while a lone sign or
    // point is none.
    if (count == 0) return {};
    if (i + 1 < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        const qsizetype mark = i;
        const qsizetype size = out.size();
        out += 'e';
        ++i;
        // The test for one more character after the mark makes this read valid.
        if (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')) out += char(text.at(i++).unicode());
        if (digits() == 0) { // no exponent after all
            // Takes back the mark and its sign, so "2e+" reads as "2".
            i = mark;
            out.truncate(size);
        }
    }
    return out;
}

} // namespace

double readFloatValue(const QString& text) {
    const QByteArray number = leadingNumber(text, true);
    if (number.isEmpty()) return 0;
    bool ok = false;
    const double v = number.toDouble(&ok); // QByteArray reads numbers in the C locale
    if (ok) return v;
    return number.startsWith('-') ? -HUGE_VAL : HUGE_VAL; // out of range
}

qint64 readIntegerValue(const QString& text) {
    const QByteArray number = leadingNumber(text, false);
    if (number.isEmpty()) return 0;
    bool ok = false;
    const qint64 v = number.toLongLong(&ok);
    if (ok) return v;
    // The text is a well-formed integer here, so a failed conversion means that it is out of
    // range, and the sign picks the bound.
    return number.startsWith('-') ? INT64_MIN : INT64_MAX;
}

QString floatFieldText(double value) {
    return QString::number(value, 'g', 6);
}

FindSheetValues FindSheetValues::fromFactorDic(const FactorDic& dic) {
    FindSheetValues v;
    v.findTerm1 = dic.gFindTerm1;
    v.findTerm2 = dic.gFindTerm2;
    v.fingPercent1 = floatFieldText(dic.gFindPercent1);
    v.fingPercent2 = floatFieldText(dic.gFindPercent2);
    v.findNum1 = QString::number(dic.gFindNum1);
    v.findNum2 = QString::number(dic.gFindNum2);
    // The sheet opens in mode 0 or 1; another recorded mode falls back to 0.
    v.findMatrix = dic.gFindMatrix == 0 || dic.gFindMatrix == 1 ? dic.gFindMatrix : 0;
    v.findWithX = dic.gFindWithX;
    v.findHiFn = dic.gFindHiFn;
    v.codesEnabled = BioProperty::isNucleotide(dic.gBioProperty);
    // The boxes that amino-acid and other documents cannot use are shown off and are recorded so.
    v.findWithCode = v.codesEnabled && dic.gFindWithCode;
    v.findComp = v.codesEnabled && dic.gFindComp;
    v.findWithCodeOnlyTerm = v.codesEnabled && dic.findWithCodeOnlyTerm.value_or(false);
    v.findUse3 = false;
    // Replaces the stored counts by those that follow from the percents; an empty term keeps its
    // count.
    findPercentAndNum(v, FindSender::Other);
    return v;
}

namespace {

// Count and percent of one term; answers the alert key or empty.
QString keepConsistent(const QString& term, QString& percent, QString& count, bool countSent, bool use3,
                       QString& use3Text) {
    if (term.isEmpty()) return {};
    const qint64 length = term.size();
    qint64 D = length;
    if (use3) {
        qint64 n = readIntegerValue(use3Text);
        // No usable length means the whole term, and the field is filled in to show it.
        if (n <= 0) {
            n = length;
            use3Text = QString::number(n);
        }
        D = std::min(D, n);
    }
    if (countSent) {
        // A typed count wins and the percent follows: 15 of 20 gives 75. D is at least 1 here, as
        // the term is not empty and n is positive.
        const double k = readFloatValue(count);
        if (k <= double(D)) {
            percent = floatFieldText(k * 100.0 / double(D));
            return {};
        }
        // The count cannot exceed the residues in use: with the 3' end on, its length; otherwise the term's.
        count = QString::number(D);
        return use3 ? QStringLiteral("using3") : QStringLiteral("countOverLength");
    }
    // The 0.999 rounds a part of a residue up: 80 percent of 21 is 16.8, which becomes 17.799 and
    // then 17, while 80 percent of 20 stays 16.
    count = QString::number(saturatingInt64(double(D) * readFloatValue(percent) / 100.0 + 0.999));
    return {};
}

} // namespace

QString findPercentAndNum(FindSheetValues& sheet, FindSender sender) {
    if (sheet.findMatrix == 2 || sheet.findMatrix == 4) return {};
    QString alert = keepConsistent(sheet.findTerm1, sheet.fingPercent1, sheet.findNum1, sender == FindSender::Num1,
                                   sheet.findUse3, sheet.use3Text);
    // The second term is brought in step even when the first raised an alert; the first alert is
    // the one answered.
    const QString second = keepConsistent(sheet.findTerm2, sheet.fingPercent2, sheet.findNum2,
                                          sender == FindSender::Num2, sheet.findUse3, sheet.use3Text);
    return alert.isEmpty() ? second : alert;
}
