#pragma once

#include "views/ORFMap.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QFont>
#include <QImage>

#include <atomic>
#include <thread>

class MyDocumentWindow;
class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class ORFView;

// The frame map: a scroll area over the map's whole height, painting the visible blocks. The map and the
// overlay of picked ORFs are two cached images of the viewport, so that picking redraws only the overlay.
class ORFMapArea : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ORFMapArea(ORFView* sheet);
    // The map changed (new hits, a new size): both images again.
    void mapChanged();
    // The picked ORFs changed: the overlay again.
    void selectionChanged();
    // A point of the viewport in the map's coordinates (y up).
    QPointF mapPoint(QPoint viewportPoint) const;
    const QImage& mapImage() const { return m_map; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateScrollBar();
    void paintItems(QImage& image, const std::vector<ORFMapItem>& items, double alpha) const;

    ORFView* m_sheet;
    QImage m_map, m_overlay;
    bool m_mapValid = false, m_overlayValid = false;
};

// The open-reading-frame sheet "ORFWindow" with its view: the switches, the buttons, the report and the map.
class ORFView : public QDialog {
    Q_OBJECT
public:
    explicit ORFView(MyDocumentWindow* window);
    ~ORFView() override; // cancels and joins a running codon search

    // showORFWindow: hands the dictionary over (the codons are searched) and opens the sheet.
    void showORFWindow();
    // hiFnChanged: all codons again (on a worker for big documents), the picked ORFs dropped.
    void hiFnChanged();
    void searchLongest();
    void makeBOX();
    void deselectAll();
    // endORFWindow: cancels a running search, else closes; the picked ORFs stay.
    void endORFWindow();
    void cancelAndWait();
    // The map's geometry again (a new width), the hits and picks kept.
    void rebuildMap();

    // Picking: a press or a drag over the map, and the release.
    void pickAt(QPointF mapPoint);
    void release();

    const SelectionDicArray& gORFArray() const { return m_gORFArray; }
    const std::optional<SelectionDic>& gSelectedDic() const { return m_gSelectedDic; }
    // The picked ORFs with the one under the pointer, split at the origin for drawing.
    SelectionDicArray drawnORFs() const;
    const ORFMap& map() const { return m_map; }
    // The document's text attributes, for the labels.
    QFont labelFont() const;
    bool isSearching() const { return m_searching; }
    // Waits for a running codon search and applies it (tests).
    void waitForSearch();

    QCheckBox* gIgnoreHiFn() const { return m_gIgnoreHiFn; }
    QCheckBox* gMixOK() const { return m_gMixOK; }
    QCheckBox* bRevDisp() const { return m_bRevDisp; }
    QPushButton* gMakeBOX() const { return m_gMakeBOX; }
    QPushButton* gDeselectAll() const { return m_gDeselectAll; }
    QPushButton* gSearchLongest() const { return m_gSearchLongest; }
    QLineEdit* ORFText() const { return m_ORFText; }
    ORFMapArea* mapArea() const { return m_area; }

public Q_SLOTS:
    void reject() override;

private:
    void buildControls();
    void searchDidEnd(std::vector<ORFRow> rows, quint64 generation);
    void updateButtons();

    MyDocumentWindow* m_window;
    std::vector<ORFRow> m_rows;
    ORFMap m_map;
    SelectionDicArray m_gORFArray;
    std::optional<SelectionDic> m_gSelectedDic;
    bool m_searching = false;
    quint64 m_generation = 0;
    std::atomic<bool> m_gbContinue{false};
    std::thread m_worker;

    QCheckBox* m_gIgnoreHiFn = nullptr;
    QCheckBox* m_gMixOK = nullptr;
    QCheckBox* m_bRevDisp = nullptr;
    QPushButton* m_gMakeBOX = nullptr;
    QPushButton* m_gDeselectAll = nullptr;
    QPushButton* m_gSearchLongest = nullptr;
    QPushButton* m_close = nullptr;
    QLineEdit* m_ORFText = nullptr;
    QProgressBar* m_progress = nullptr;
    ORFMapArea* m_area = nullptr;
};
