#pragma once

#include <QString>

#include <functional>
#include <optional>

class MyDocument;
class QWidget;

// Where the user chose to export: the file and, for FASTA text, the gap-deletion box.
struct ExportChoice {
    QString path;
    bool deleteGaps = false;
};

// The export save panel (Qt's own file dialog, so it can hold the gap box), or nothing on Cancel.
using ExportPanel =
    std::function<std::optional<ExportChoice>(QWidget* parent, const QString& suggestedPath, bool gapBox)>;
// Tests answer the panel here; an empty function restores the dialog.
void setExportPanelHook(ExportPanel panel);

// saveOtherFormat: with a menu item's tag: the panel, then the text written by savePanelDidEnd.
// True when a file was written.
bool saveOtherFormat(QWidget* window, MyDocument& document, int tag);

// saveOtherFormat: for the pictures (tags 9 to 14): the panel with the default name, then the picture
// written as EPS by `write` (false with an empty error: cancelled, no alert). True when a file was written.
using PictureWriter = std::function<bool(const QString& path, QString* error)>;
bool exportPicture(QWidget* window, MyDocument& document, int tag, const PictureWriter& write);
// The panel of exportPicture alone: the chosen file with its extension, or nothing on Cancel.
std::optional<QString> picturePath(QWidget* window, MyDocument& document, int tag);
// The alert of an export that could not be written, with its reason.
void alertExportFailed(QWidget* window, const QString& error);
