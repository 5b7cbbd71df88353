#pragma once

#include "ui/QtTextMetrics.h"
#include "ui/WaveViewCanvas.h"
#include "views/WaveView.h"

#include <QWidget>

#include <memory>
#include <vector>

class MyDocument;
class QCheckBox;
class QComboBox;
class QScrollArea;
class QSlider;
class MyViewWidget;

// The trace window: the controls and a scroll area over the panels. Keys typed here go to the
// alignment view, so the cursor can be moved while this window is the key window.
class WaveViewWindow : public QWidget {
    Q_OBJECT
public:
    WaveViewWindow(MyViewWidget* myView, QWidget* parent);

    WaveView& waveView() { return m_waveView; }
    WaveViewCanvas* canvas() const { return m_canvas; }
    QScrollArea* scrollArea() const { return m_scroll; }
    WaveControls controls() const;
    void setControls(const WaveControls& controls);

    // setFactorDic: stores the dictionary and lays out again.
    void setFactorDic(std::shared_ptr<FactorDic> dic);
    // setgPosition:charNo:
    void setgPosition(const SequencePtr& sequence, qint64 charNo);
    // upDate: / waveDataWasEdited: lays the panels out again and repaints them.
    void upDate();

    // The document whose title and print settings the print command takes.
    void setDocument(MyDocument* document) { m_document = document; }
    // Every panel of the grid as the window lays it out now, and the grid's size.
    DrawList picture(QSizeF* size);
    // printWaveView: the grid shrunk to the page width.
    void printWaveView();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSlider* slider(int min, int max, int value);

    MyViewWidget* m_myView;
    MyDocument* m_document = nullptr;
    QtTextMetrics m_metrics;
    WaveView m_waveView{&m_metrics};
    QScrollArea* m_scroll = nullptr;
    WaveViewCanvas* m_canvas = nullptr;
    QSlider* m_sHight = nullptr;
    QSlider* m_sPeakHight = nullptr;
    QSlider* m_sWidht = nullptr;
    QComboBox* m_numPop = nullptr;
    QCheckBox* m_AutoFit = nullptr;
    QCheckBox* m_AutoPeakFit = nullptr;
    QCheckBox* m_Emphasis = nullptr;
    QCheckBox* m_base[4] = {};
};
