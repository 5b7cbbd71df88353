/*
 * Lays out a modal dialog around a read-only text box and fills that box with the back-translation
 * table of the dictionary's segment. setFactorDic comes first, as it stores the dictionary and the
 * font whose widths drawText measures; drawText then builds the text and widens the dialog to fit.
 * Later clicks on either check box run drawText again, which reads both boxes afresh, so no copy
 * of their state is kept.
 */
#include "ui/NtViewSheet.h"

#include "analysis/BioFunctions.h"
#include "ui/Alert.h"
#include "ui/QtTextMetrics.h"
#include "views/BackTranslationTable.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

NtViewSheet::NtViewSheet(const BioFunctions* bio, QWidget* parent) : QDialog(parent), m_bio(bio) {
    setObjectName(QStringLiteral("ntViewSheet"));
    setWindowTitle(tr("Back-translation"));
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    m_codonTextView = new QPlainTextEdit(this);
    m_codonTextView->setObjectName(QStringLiteral("codonTextView"));
    m_codonTextView->setReadOnly(true);
    m_codonTextView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The columns of the table stay in register: no line is wrapped.
    m_codonTextView->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_codonTextView, 1);
    auto* bar = new QHBoxLayout;
    m_sortUsage = new QCheckBox(tr("Sort by usage"), this);
    m_insertSpace = new QCheckBox(tr("Insert space"), this);
    // setChecked does not emit clicked, so unticking the box inside drawText does not start a
    // second drawText.
    connect(m_sortUsage, &QCheckBox::clicked, this, [this] { drawText(true); });
    connect(m_insertSpace, &QCheckBox::clicked, this, [this] { drawText(false); });
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("endNtViewWindow"));
    connect(close, &QPushButton::clicked, this, [this] { done(0); }); // endNtViewWindow:
    bar->addWidget(m_sortUsage);
    bar->addWidget(m_insertSpace);
    bar->addStretch(1);
    bar->addWidget(close);
    layout->addLayout(bar);
    resize(600, 260);
}

void NtViewSheet::setFactorDic(std::shared_ptr<FactorDic> dic) {
    m_factorDic = std::move(dic);
    Font courier;
    courier.name = QStringLiteral("Courier");
    courier.size = 14;
    QFont f = qFontFromFont(courier);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    m_codonTextView->setFont(f);
}

void NtViewSheet::drawText(bool fromSortUsage) {
    const CodonTranslator& table = *m_bio->translator();
    // Usage counts that add up to 0 give nothing to sort by: the user is told, the box is unticked
    // and the table below is still drawn, unsorted.
    if (fromSortUsage && m_sortUsage->isChecked() && codonUsageSum(table) == 0) {
        AlertRequest r;
        r.parent = this;
        r.message = QStringLiteral("You need to fill codon usage of codon table.");
        runAlert(r);
        m_sortUsage->setChecked(false);
    }
    // Without a dictionary the segment is empty, and the table is built from that.
    const QByteArray segment = m_factorDic ? backTranslationSegment(*m_factorDic) : QByteArray();
    const QStringList lines =
        backTranslationTable(segment, table, m_sortUsage->isChecked(), m_insertSpace->isChecked());
    m_codonTextView->setPlainText(lines.join(QString()));
    // As wide as the longest line in the text's own font, so that nothing wraps or is cut.
    const QFontMetricsF fm(m_codonTextView->font());
    // Only the first line is measured, less its last character. chopped must not take more than
    // the text holds, so an empty line gives up 0 characters.
    const int text = int(std::ceil(fm.horizontalAdvance(lines.value(0).chopped(lines.value(0).isEmpty() ? 0 : 1))));
    const int wanted = std::min(text + 40, 1600);
    // The sheet only grows, and by just what the text box lacks: with a box of 580 in a sheet of
    // 600, a text of 700 wants 740, and the sheet becomes 760 wide.
    if (wanted > m_codonTextView->width()) resize(width() + wanted - m_codonTextView->width(), height());
}
