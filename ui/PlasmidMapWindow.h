#pragma once

#include "ui/PlasmidMapPainter.h"
#include "views/PlasmidMapTable.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QWidget>

class MyDocumentWindow;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QTableView;

// The map itself: shows the last built picture, painted once into an image, and takes its size.
class PlasmidMapWidget : public QWidget {
public:
    explicit PlasmidMapWidget(QWidget* parent = nullptr) : QWidget(parent) {}
    void setPicture(PlasmidMapPicture picture);
    const PlasmidMapPicture& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlasmidMapPicture m_picture;
    QImage m_image; // the picture, painted once per build
};

// The feature table's model over PlasmidMapTable: header clicks sort, clicks on the flag cells toggle,
// and only "Comment" cells edit.
class PlasmidMapTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PlasmidMapTableModel(PlasmidMapTable& table, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_table(table) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void reload();

Q_SIGNALS:
    void commentEdited();

private:
    PlasmidMapTable& m_table;
};

// The plasmid map sheet of a circular document (window-modal on the document window): the map in a
// scroll area, its size and thickness sliders, the text switches, the label size and the feature table.
class PlasmidMapWindow : public QDialog {
    Q_OBJECT
public:
    explicit PlasmidMapWindow(MyDocumentWindow* window);

    // schemeView: for a circular document: the dictionary is handed over and the sheet opens.
    void showPlasmidMap();
    // setFactorDic: the controls from the document, then the table is rebuilt and the map redrawn.
    void setFactorDic();
    // setgMapBoxArray: the table follows the box display switches.
    void setgMapBoxArray();
    // endSchemeWindow:
    void endSchemeWindow();
    // Builds and shows the map with the current controls; writes nothing.
    void upDate();
    PlasmidMapPicture buildPicture() const;
    PlasmidMapSettings settings() const;

    // The controls, for tests.
    QSlider* sizeSlider() const { return m_sizeSlider; }
    QSlider* thicknessSlider() const { return m_thicknessSlider; } // in tenths of a point
    QCheckBox* charHide() const { return m_charHide; }
    QCheckBox* charInBox() const { return m_charInBox; }
    QCheckBox* useBoxColor() const { return m_useBoxColor; }
    QCheckBox* ignoreHiFn() const { return m_ignoreHiFn; }
    QLineEdit* charSize() const { return m_charSize; }
    QTableView* plasmidMapTable() const { return m_tableView; }
    PlasmidMapWidget* mapWidget() const { return m_map; }
    PlasmidMapTable& table() { return m_table; }
    const QtMapTextMetrics& metrics() const { return m_metrics; }
    // A slider release: both values go into the document in one undo step, when they changed.
    void storeSliderValues();

protected:
    void reject() override;

private:
    void applyLimits();
    void charSizeEdited();
    void tableClicked(const QModelIndex& index);

    MyDocumentWindow* m_window;
    QtMapTextMetrics m_metrics;
    PlasmidMapTable m_table;
    PlasmidMapTableModel* m_model = nullptr;
    PlasmidMapWidget* m_map = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSlider* m_sizeSlider = nullptr;
    QSlider* m_thicknessSlider = nullptr;
    QCheckBox* m_charHide = nullptr;
    QCheckBox* m_charInBox = nullptr;
    QCheckBox* m_useBoxColor = nullptr;
    QCheckBox* m_ignoreHiFn = nullptr;
    QLineEdit* m_charSize = nullptr;
    qint64 m_lastCharSize = 12;
    QTableView* m_tableView = nullptr;
    bool m_filling = false;
};
