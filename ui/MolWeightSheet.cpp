/*
 * Shows a text report in a window-modal dialog. The constructor builds a fixed-font, read-only
 * text view with a Close button, and molWeight fills that view before it opens the dialog, so one
 * instance serves repeated reports. The text comes from the window's BioFunctions, which is given
 * copies of the selections.
 */
#include "ui/MolWeightSheet.h"

#include "analysis/BioFunctions.h"
#include "document/MyDocument.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

MolWeightSheet::MolWeightSheet(MyDocumentWindow* window) : QDialog(window), m_window(window) {
    setObjectName(QStringLiteral("molWeightWindow"));
    setWindowTitle(tr("Molecular Weight"));
    setWindowModality(Qt::WindowModal);
    auto* top = new QVBoxLayout(this);
    m_result = new QPlainTextEdit(this);
    m_result->setObjectName(QStringLiteral("molWeightResult"));
    m_result->setReadOnly(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_result->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Tab stops of twelve characters line the report's labels up.
    m_result->setTabStopDistance(QFontMetricsF(m_result->font()).horizontalAdvance(QLatin1Char(' ')) * 12);
    top->addWidget(m_result, 1);
    auto* bar = new QHBoxLayout;
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("endMolWeightWindow"));
    close->setDefault(true);
    bar->addStretch(1);
    bar->addWidget(close);
    top->addLayout(bar);
    connect(close, &QPushButton::clicked, this, [this] { done(0); }); // endMolWeightWindow:
    resize(620, 420);
}

void MolWeightSheet::molWeight() {
    FactorDic& d = m_window->document()->factorDic();
    // The report follows copies of the selections as they stand; the view then merges its own.
    SelectionDicArray copies;
    copies.reserve(d.gSelectedDicArray.size());
    // New SelectionDic objects are made instead of sharing the pointers, so the merge in the next
    // step cannot change what the report reads.
    for (const SelectionDicPtr& s : d.gSelectedDicArray)
        copies.push_back(std::make_shared<SelectionDic>(*s));
    // Without a selection there is nothing to merge, and the report gets an empty list.
    if (!copies.empty()) m_window->myView()->view().records().cleanSelectedDicArray();
    m_result->setPlainText(QString::fromUtf8(m_window->bioFunctions()->molWeight(copies)));
    m_window->myView()->refresh();
    open();
}
