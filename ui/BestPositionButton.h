#pragma once

class MyDocumentWindow;
class MyViewWidget;
class QComboBox;
class QPushButton;

// The best-position button and its search matrix of the document window: tag 1 scores identical
// columns, tag 0 the longest run of them; a change of the matrix forgets the places found.
void connectBestPosition(MyDocumentWindow* window, MyViewWidget* view, QPushButton* searchButton,
                         QComboBox* searchMatrix);
