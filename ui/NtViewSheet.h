#pragma once

#include <QDialog>

#include <memory>

class BioFunctions;
class QCheckBox;
class QPlainTextEdit;
struct FactorDic;

// The back-translation sheet (NtView): under each residue of the selected segment its degenerate
// codon and the codons of the active table, in a read-only, selectable monospaced text.
class NtViewSheet : public QDialog {
    Q_OBJECT
public:
    NtViewSheet(const BioFunctions* bio, QWidget* parent);

    // setFactorDic: the dictionary and its active codon table; the text's font.
    void setFactorDic(std::shared_ptr<FactorDic> dic);
    // drawText: builds the table; `fromSortUsage` adds the count check of the sort box.
    void drawText(bool fromSortUsage = false);

    QCheckBox* sortUsage() const { return m_sortUsage; }
    QCheckBox* insertSpace() const { return m_insertSpace; }
    QPlainTextEdit* codonTextView() const { return m_codonTextView; }

private:
    const BioFunctions* m_bio;
    std::shared_ptr<FactorDic> m_factorDic;
    QCheckBox* m_sortUsage = nullptr;
    QCheckBox* m_insertSpace = nullptr;
    QPlainTextEdit* m_codonTextView = nullptr;
};
