#pragma once

#include "views/AminoView2.h"

#include <QWidget>

#include <functional>

class BioFunctions;
class MyDocument;
class MyViewWidget;
class QComboBox;
class QLabel;
class QPushButton;

// The translation window: the frame selector, a read-only alignment view over the translated copy
// of the document, its status field, and the command that saves the translation as an
// amino-acid document.
class AminoViewWindow : public QWidget {
    Q_OBJECT
public:
    AminoViewWindow(MyDocument* document, const BioFunctions* bio, MyViewWidget* myView, QWidget* parent);
    ~AminoViewWindow() override;

    AminoView2& aminoView2() { return *m_aminoView2; }
    MyViewWidget* view() const { return m_view; }
    QLabel* seqTextAminoView() const { return m_seqTextAminoView; }
    QComboBox* gFrameSelector() const { return m_frameSelector; }

    // setFactorDic: a refresh from the document, at once.
    void setFactorDic();
    // A refresh at the end of this event-loop turn, however many changes ask for one.
    void scheduleRefresh();
    // frameChanged: the frame selector's action.
    void frameChanged();
    // makeAminoFile: the save panel as a sheet; `chosen` answers it in tests.
    void makeAminoFile();
    // Writes the translation to a path (".alra" added when missing); false when nothing was written.
    bool writeAminoFile(const QString& path, QString* error = nullptr) const;
    QString proposedName() const;

    // What a mouse-up in the view did to the document window's view (its cursor and a repaint).
    void setAfterMouseUp(std::function<void(bool showCursor, const SequencePtr& row, qint64 column)> f) {
        m_afterMouseUp = std::move(f);
    }

private:
    void mouseUp(QPointF point);

    MyDocument* m_document;
    const BioFunctions* m_bio;
    MyViewWidget* m_myView;
    MyViewWidget* m_view = nullptr;
    std::unique_ptr<AminoView2> m_aminoView2;
    QComboBox* m_frameSelector = nullptr;
    QLabel* m_seqTextAminoView = nullptr;
    QPushButton* m_saveButton = nullptr;
    bool m_refreshPending = false;
    std::function<void(bool, const SequencePtr&, qint64)> m_afterMouseUp;
};
